#include "foundation/DefaultsFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
#include "foundation/InputFile.h"
#include "foundation/SystemLog.h"

namespace foundation {

namespace {

// Larger files are not read: like any file that cannot be read they stay as they are.
constexpr std::size_t maximumFileSize = 64 << 20;
// Bounds the search for a free ".corrupt" name, so a folder full of them ends in a logged failure.
constexpr int maximumSetAsideNumber = 10000;

std::string errorText(int error) {
    return std::strerror(error);
}

std::optional<std::string> homeFolder() {
    // A relative or empty HOME is passed over in favour of the user database. The entry's strings
    // point into `buffer`, so the folder is copied into a string before the buffer goes.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::string(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

// An exclusive flock held on the domain's lock file while it lives.
class ExclusiveLock {
public:
    // The lock sits on a file of its own because a write replaces the property list: a lock on the
    // old file would not stop a process that opens the new one.
    explicit ExclusiveLock(const std::string& lockPath)
        : fd_(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (!fd_.valid()) {
            error_ = errno;
            return;
        }
        // Blocks until the other holder lets go; a signal that interrupts the wait just starts it
        // again.
        while (::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                error_ = errno;
                return;
            }
        }
        locked_ = true;
    }
    bool locked() const { return locked_; }
    int error() const { return error_; }
    // Closing the descriptor releases the lock.

private:
    FileDescriptor fd_;
    bool locked_ = false;
    int error_ = 0;
};

// rename() that never replaces an existing file; 0 or an errno value.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Other errors go straight back; setAside relies on seeing EEXIST to move on to its next
    // candidate name.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: link() refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

DefaultsFile::DefaultsFile(const std::string& domainName)
    : folder_(folder().value_or("")), fileName_(fileNameForDomain(domainName) + ".plist") {
    // With no known folder the path stays empty: load then gives an empty dictionary and merge
    // fails in ensureFolder.
    if (!folder_.empty()) path_ = folder_ + "/" + fileName_;
}

std::optional<std::string> DefaultsFile::folder() {
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return std::string(config) + "/orvex";
    }
    if (auto home = homeFolder()) return *home + "/.config/orvex";
    return std::nullopt;
}

std::string DefaultsFile::fileNameForDomain(const std::string& domainName) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken unsigned so that c >> 4 stays within 0 to 15 above 127 too. "a/b" becomes
    // "a%2Fb", as '/' is 0x2F; '%' itself becomes "%25", so an escaped name cannot collide with a
    // plain one.
    for (unsigned char c : domainName) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // "." and ".." name folders; a leading dot would also hide the file.
    if (!out.empty() && out[0] == '.') out.replace(0, 1, "%2E");
    return out;
}

DefaultsFile::ReadResult DefaultsFile::read(PropertyList& tree, std::string& reason) const {
    int error = 0;
    auto bytes = InputFile::read(path_, maximumFileSize, &reason, &error);
    if (!bytes) {
        if (error != ENOENT) return ReadResult::Unreadable;
        // A link that leads nowhere: a write would create a file wherever it points.
        struct stat info {};
        if (::lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            reason = "it is a symbolic link to a missing file";
            return ReadResult::Unreadable;
        }
        return ReadResult::Missing;
    }
    auto parsed = PropertyList::parse(*bytes, &reason);
    if (!parsed) return ReadResult::Malformed;
    if (!parsed->isDictionary()) {
        reason = "it is not a dictionary";
        return ReadResult::Malformed;
    }
    tree = std::move(*parsed);
    return ReadResult::Read;
}

void DefaultsFile::logLeftAsItIs(const std::string& reason) const {
    NSLog("NSUserDefaults: %@ cannot be read (%@); it stays as it is and the domain will not be written",
          {path_, reason});
}

bool DefaultsFile::setAside(const std::string& reason) const {
    // Through a symbolic link the file it leads to is kept aside, in its own folder, and the link
    // stays for the next write to go through.
    std::string linkReason;
    auto original = AtomicFile::writtenPath(path_, &linkReason);
    if (!original) {
        NSLog("NSUserDefaults: %@ cannot be read (%@) nor set aside (%@); the domain will not be written",
              {path_, reason, linkReason});
        return false;
    }
    int error = ENOENT;
    std::string target;
    // Tries "x.plist.corrupt", then "x.plist.corrupt.1" and so on, so earlier copies are kept.
    // Only a taken name leads to the next number; when all are taken, EEXIST remains and is
    // reported below.
    for (int number = 0; number <= maximumSetAsideNumber; ++number) {
        target = *original + ".corrupt";
        if (number > 0) target.append(".").append(std::to_string(number));
        error = renameWithoutReplacing(*original, target);
        if (error != EEXIST) break;
    }
    if (error == ENOENT) return true;  // someone else moved it meanwhile: nothing left to lose
    if (error != 0) {
        NSLog("NSUserDefaults: %@ cannot be read (%@) nor set aside (%@); the domain will not be written",
              {path_, reason, errorText(error)});
        return false;
    }
    NSLog("NSUserDefaults: %@ cannot be read (%@); kept it as %@ and started the domain empty",
          {path_, reason, target});
    return true;
}

bool DefaultsFile::ensureFolder(std::string& reason) const {
    if (folder_.empty()) {
        reason = "no home folder is known";
        return false;
    }
    // Create each missing level; existing folders are left as they are.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        // Each round takes the path up to the next slash: "/home/u" gives "/home", then, with no
        // slash left, the whole path, which also ends the loop. Starting past index 0 skips the
        // root.
        slash = folder_.find('/', slash + 1);
        std::string level = folder_.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = errorText(errno);
            return false;
        }
    }
    return true;
}

PropertyList DefaultsFile::load() const {
    PropertyList tree = PropertyList::emptyDictionary();
    if (path_.empty()) return tree;
    std::string reason;
    ReadResult result = read(tree, reason);
    if (result == ReadResult::Read || result == ReadResult::Missing) return tree;
    if (result == ReadResult::Unreadable) {
        logLeftAsItIs(reason);
        return PropertyList::emptyDictionary();
    }
    // Look again under the lock: a writer may have just replaced a half-seen file.
    ExclusiveLock lock(path_ + ".lock");
    if (!lock.locked()) {
        NSLog("NSUserDefaults: %@ cannot be read (%@) nor locked (%@); the domain will not be written",
              {path_, reason, errorText(lock.error())});
        return PropertyList::emptyDictionary();
    }
    tree = PropertyList::emptyDictionary();
    result = read(tree, reason);
    if (result == ReadResult::Malformed) setAside(reason);
    if (result == ReadResult::Unreadable) logLeftAsItIs(reason);
    if (result != ReadResult::Read) return PropertyList::emptyDictionary();
    return tree;
}

std::optional<PropertyList> DefaultsFile::merge(const Changes& changes,
                                                const std::function<PropertyList()>& whenMalformed) const {
    std::string reason;
    if (!ensureFolder(reason)) {
        NSLog("NSUserDefaults: cannot write %@: %@", {path_.empty() ? fileName_ : path_, reason});
        return std::nullopt;
    }
    ExclusiveLock lock(path_ + ".lock");
    if (!lock.locked()) {
        NSLog("NSUserDefaults: cannot lock %@: %@", {path_, errorText(lock.error())});
        return std::nullopt;
    }
    PropertyList tree = PropertyList::emptyDictionary();
    ReadResult result = read(tree, reason);
    if (result == ReadResult::Unreadable) {
        logLeftAsItIs(reason);
        return std::nullopt;
    }
    if (result == ReadResult::Malformed) {
        if (!setAside(reason)) return std::nullopt;
        tree = whenMalformed();
    }
    if (changes.empty() && result != ReadResult::Malformed) return tree;
    for (const auto& [key, entry] : changes) {
        if (entry) {
            tree.setEntry(key, *entry);
        } else {
            tree.removeEntry(key);
        }
    }
    auto xml = tree.xml(&reason);
    if (!xml) {
        NSLog("NSUserDefaults: cannot write %@: %@", {path_, reason});
        return std::nullopt;
    }
    AtomicFile::removeStaleTemporaryFiles(path_);
    if (!AtomicFile::write(path_, *xml, 0600, &reason)) {
        NSLog("NSUserDefaults: cannot write %@: %@", {path_, reason});
        return std::nullopt;
    }
    return tree;
}

}  // namespace foundation
