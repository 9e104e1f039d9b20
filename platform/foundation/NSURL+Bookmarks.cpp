/*
 * Turns a file URL into a small property-list record of its path, device and inode, and turns such
 * a record back into a URL even after the file has moved. Resolving decodes and checks the record,
 * tries the stored path first, and only on a mismatch walks the disk for a regular file with the
 * same device and inode. That walk starts at the stored folder and climbs towards the home folder
 * under one entry budget. Failures reach the caller as an empty result plus, when asked for, an
 * error.
 */
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include "foundation/NSURL.h"
#include "foundation/PathContainment.h"
#include "foundation/PropertyList.h"

namespace foundation {

namespace {

constexpr long NSFileNoSuchFileError = 4;
constexpr long NSFileReadUnknownError = 256;
constexpr long NSFileReadCorruptFileError = 259;
constexpr long NSFileReadNoSuchFileError = 260;
constexpr long NSFileReadUnsupportedSchemeError = 262;
constexpr std::int64_t bookmarkFormatVersion = 1;

// The inode alone would not identify a file, since different devices use the same inode numbers.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

struct Bookmark {
    std::string path;
    FileIdentity identity;
    unsigned long options;
};

// Lets a failing caller set the error and return in one statement: T() gives a nil Value or a null
// pointer. A null `error` is allowed, and on success *error is left as it was.
template <class T>
T report(std::shared_ptr<NSError>* error, long code, const std::string& description, T result = T()) {
    if (error) *error = std::make_shared<NSError>(NSCocoaErrorDomain, code, description);
    return result;
}

// HOME counts only when it is an absolute path; otherwise the user database is asked. Trailing
// slashes go, so "/home/a/" becomes "/home/a", because the climb compares the result with plain
// strings from parentOf().
std::optional<std::string> homeFolder() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h == '/') {
        home = h;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
            !found->pw_dir) {
            return std::nullopt;
        }
        home = found->pw_dir;
    }
    home = std::filesystem::path(home).lexically_normal().string();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

// Gives "/a" for "/a/b" and "/" for both "/a" and "/", so a loop that climbs with it ends at a
// value it can test for.
std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos) return "/";
    return path.substr(0, slash);
}

// lstat() makes a symbolic link to a folder count as no folder, in keeping with a search that does
// not follow links.
std::optional<FileIdentity> directoryIdentity(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<Bookmark> decodeBookmark(const Value& data) {
    auto bytes = data.bytes();
    if (!bytes) return std::nullopt;
    std::string reason;
    auto tree = PropertyList::parse(std::string(bytes->begin(), bytes->end()), &reason);
    if (!tree || !tree->isDictionary()) return std::nullopt;
    Value contents = tree->toValue();
    auto version = contents["OrvexBookmark"];
    auto path = contents["Path"].string();
    auto device = contents["Device"];
    auto inode = contents["Inode"];
    // The kind is tested before the integer is dereferenced; a record with a missing or different
    // version is refused as a whole.
    if (version.kind() != Value::Kind::Integer || *version.integer() != bookmarkFormatVersion)
        return std::nullopt;
    // A NUL inside the path would cut it short at c_str(), and stat() would then look at another
    // file.
    if (!path || path->empty() || (*path)[0] != '/' || path->find('\0') != std::string::npos)
        return std::nullopt;
    if (device.kind() != Value::Kind::Integer || inode.kind() != Value::Kind::Integer) return std::nullopt;
    // A record without options still resolves, but with no flag set its URL cannot become
    // security-scoped.
    auto options = contents["Options"].integer().value_or(0);
    return Bookmark{*path,
                    {static_cast<dev_t>(*device.integer()), static_cast<ino_t>(*inode.integer())},
                    static_cast<unsigned long>(options)};
}

// Breadth-first search of one folder's tree for a regular file of the given identity. Symbolic links
// are never followed and other devices never entered; every entry looked at spends the shared budget.
class IdentitySearch {
public:
    IdentitySearch(FileIdentity target, int budget) : target_(target), budget_(budget) {}

    // Folders wait in a queue, so those near the root are read before deep ones. `skipped` names a
    // subtree that an earlier call has already covered.
    std::optional<std::string> searchTree(const std::string& root, std::optional<FileIdentity> skipped) {
        std::deque<std::string> folders{root};
        while (!folders.empty() && budget_ > 0) {
            std::string folder = std::move(folders.front());
            folders.pop_front();
            if (auto found = searchFolder(folder, skipped, folders)) return found;
        }
        return std::nullopt;
    }
    bool exhausted() const { return budget_ <= 0; }

private:
    std::optional<std::string> searchFolder(const std::string& folder, std::optional<FileIdentity> skipped,
                                            std::deque<std::string>& folders) {
        // O_NOFOLLOW also covers a folder replaced by a link after it was queued. A folder that
        // cannot be opened is passed over and the search goes on.
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        // Once this succeeds the stream owns fd and closedir() closes both; only on failure must
        // fd be closed by hand.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return std::nullopt;
        }
        std::optional<std::string> found;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // Charged before any filtering, so links cost as much as files. With a budget of 1 the
            // first entry is examined and the second ends the loop.
            if (--budget_ < 0) break;
            // This saves a stat call for links. Where the file system leaves d_type unknown,
            // AT_SYMLINK_NOFOLLOW below reports the link itself, which is neither a regular file
            // nor a folder.
            if (entry->d_type == DT_LNK) continue;
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            std::string child = (folder == "/" ? "" : folder) + "/" + name;
            FileIdentity identity{info.st_dev, info.st_ino};
            if (S_ISREG(info.st_mode) && identity == target_) {
                found = child;
                break;
            }
            // An empty `skipped` differs from every identity, so the first search leaves no folder
            // out.
            if (S_ISDIR(info.st_mode) && info.st_dev == target_.device && identity != skipped) {
                folders.push_back(child);
            }
        }
        ::closedir(dir);
        return found;
    }

    FileIdentity target_;
    int budget_;
};

// For a bookmark of /home/a/x/y/f with home /home/a and y gone, this searches /home/a/x, then
// /home/a without x, then stops. For a starting folder outside the home folder, only that folder's
// tree is searched.
std::optional<std::string> searchForMovedFile(const Bookmark& bookmark) {
    auto home = homeFolder();
    std::string folder = parentOf(std::filesystem::path(bookmark.path).lexically_normal().string());
    // The stored folder may itself be gone: start at its nearest existing ancestor.
    while (folder != "/" && !directoryIdentity(folder)) folder = parentOf(folder);
    IdentitySearch search(bookmark.identity, NSURL::bookmarkSearchEntryLimit);
    std::optional<FileIdentity> searched;
    for (;;) {
        if (auto found = search.searchTree(folder, searched)) return found;
        // Climb only inside the home folder, and never above it.
        if (search.exhausted() || !home || folder == *home || !isWithinFolder(folder, *home))
            return std::nullopt;
        // Taken before climbing, so that the parent's search does not spend budget on the tree
        // just covered.
        searched = directoryIdentity(folder);
        folder = parentOf(folder);
    }
}

}  // namespace

Value NSURL::bookmarkDataWithOptions(unsigned long options, std::shared_ptr<NSError>* error) const {
    if (!isFileURL()) {
        return report<Value>(error, NSFileReadUnsupportedSchemeError,
                             "The file couldn’t be opened because the specified URL type isn’t supported.");
    }
    std::string p = path();
    struct stat info {};
    // stat() follows links, so a bookmark made through a symbolic link holds the identity of the
    // link's target.
    if (p.find('\0') != std::string::npos || ::stat(p.c_str(), &info) != 0) {
        // The NUL test is repeated first because stat() was not called in that case and errno
        // would mean nothing.
        if (p.find('\0') != std::string::npos || errno == ENOENT || errno == ENOTDIR) {
            return report<Value>(
                error, NSFileReadNoSuchFileError,
                "The file “" + lastPathComponent() + "” couldn’t be opened because there is no such file.");
        }
        return report<Value>(
            error, NSFileReadUnknownError,
            "The file “" + lastPathComponent() + "” couldn’t be opened: " + std::strerror(errno));
    }
    Value::Dictionary bookmark{
        {"OrvexBookmark", Value(static_cast<long long>(bookmarkFormatVersion))},
        {"Path", Value(p)},
        {"Device", Value(static_cast<long long>(info.st_dev))},
        {"Inode", Value(static_cast<long long>(info.st_ino))},
        {"Options", Value(static_cast<long long>(options))},
    };
    std::string reason;
    auto tree = PropertyList::fromValue(Value(std::move(bookmark)), &reason);
    auto xml = tree ? tree->xml(&reason) : std::nullopt;
    if (!xml)
        return report<Value>(error, NSFileReadUnknownError, "The bookmark could not be made: " + reason);
    return Value::data(Value::Bytes(xml->begin(), xml->end()));
}

std::shared_ptr<NSURL> NSURL::URLByResolvingBookmarkData(const Value& data, unsigned long options,
                                                         const std::shared_ptr<NSURL>&, bool* isStale,
                                                         std::shared_ptr<NSError>* error) {
    // Set before anything can fail, so the flag is defined on every return.
    if (isStale) *isStale = false;
    auto bookmark = decodeBookmark(data);
    if (!bookmark) {
        return report<std::shared_ptr<NSURL>>(
            error, NSFileReadCorruptFileError,
            "The file couldn’t be opened because it isn’t in the correct format.");
    }
    std::optional<std::string> found;
    struct stat info {};
    // The identity must match too: a new file saved under the old path is not the bookmarked one,
    // and the search then looks for the original.
    if (::stat(bookmark->path.c_str(), &info) == 0 &&
        FileIdentity{info.st_dev, info.st_ino} == bookmark->identity) {
        found = bookmark->path;
    } else if ((found = searchForMovedFile(*bookmark))) {
        if (isStale) *isStale = true;
    } else {
        return report<std::shared_ptr<NSURL>>(error, NSFileNoSuchFileError, "The file doesn’t exist.");
    }
    auto url = fileURLWithPath(*found);
    // Creation and resolution flags are separate bit sets, 1 << 11 and 1 << 10 here, so each is
    // tested against its own options. Both must be present.
    url->securityScoped_ = (options & NSURLBookmarkResolutionWithSecurityScope) &&
                           (bookmark->options & NSURLBookmarkCreationWithSecurityScope);
    return url;
}

}  // namespace foundation
