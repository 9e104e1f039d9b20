/*
 * Swaps new contents into a file by way of a temporary sibling. write resolves the path with
 * writtenPath and hands the result to replace, which creates, fills, syncs and renames the
 * temporary, then syncs the folder. The path helpers keep the temporary in the target's own
 * folder, because rename cannot move a file across file systems. removeStaleTemporaryFiles
 * resolves the path and builds the name prefix in the same way, so it looks where write leaves its
 * temporaries.
 */
#include "foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/FileDescriptor.h"

namespace foundation {

namespace {

// As the kernel bounds a path's links.
constexpr int maximumLinkHops = 40;

// The result can be opened as a folder even when no folder is named: "a.txt" gives ".", "/a.txt"
// gives "/", "/x/a.txt" gives "/x".
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root becomes an empty prefix, so joining gives "/name" and not "//name".
std::string inFolder(const std::string& folder, const std::string& name) {
    std::string path = folder == "/" ? std::string() : folder;
    path.append("/").append(name);
    return path;
}

// The start of the names of the temporary files that replace `target`, beside it and hidden.
std::string temporaryName(const std::string& target) {
    std::string name(".");
    name.append(nameOf(target)).append(".tmp-");
    return name;
}

bool failWith(std::string* reason, std::string why) {
    if (reason) *reason = std::move(why);
    return false;
}

}  // namespace

std::optional<std::string> AtomicFile::writtenPath(const std::string& path, std::string* reason) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // A file that does not exist yet is written where it is named.
            if (errno == ENOENT) return current;
            if (reason) *reason = std::strerror(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return current;
        // Forty links may be followed; finding a forty-first ends the walk, which is how a loop of
        // links stops.
        if (hops == maximumLinkHops) {
            if (reason) *reason = std::strerror(ELOOP);
            return std::nullopt;
        }
        std::vector<char> buffer(PATH_MAX);
        ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        // readlink does not report truncation, so a target that fills the whole buffer may be cut
        // short and is refused.
        if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
            if (reason) *reason = length < 0 ? std::strerror(errno) : "a symbolic link cannot be followed";
            return std::nullopt;
        }
        std::string target(buffer.data(), static_cast<std::size_t>(length));
        // A link "/a/b" to "c/d" leads to "/a/c/d", whatever the working directory.
        if (target[0] != '/') target = inFolder(folderOf(current), target);
        current = std::move(target);
    }
}

bool AtomicFile::write(const std::string& path, std::string_view bytes, mode_t mode, std::string* reason) {
    auto target = writtenPath(path, reason);
    if (!target) return false;
    return replace(*target, bytes, mode, reason);
}

bool AtomicFile::replace(const std::string& path, std::string_view bytes, mode_t mode, std::string* reason) {
    mode_t permissions = mode & 07777;
    struct stat existing {};
    // A link in the way is replaced like a missing file.
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        if (!S_ISREG(existing.st_mode)) return failWith(reason, "it is not a regular file");
        permissions = existing.st_mode & 07777;
    }

    // mkostemp writes the chosen name over the six X's in place, so the later unlink and rename
    // use the real name.
    std::string temporary = inFolder(folderOf(path), temporaryName(path) + "XXXXXX");
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return failWith(reason, std::strerror(errno));
    // The error arrives as an argument, read before unlink can overwrite errno.
    auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        return failWith(reason, std::strerror(error));
    };
    // mkostemp creates the file readable by its owner only, and fchmod sets the exact bits without
    // the umask.
    if (::fchmod(fd.get(), permissions) != 0) return fail(errno);
    if (!writeAll(fd.get(), bytes.data(), bytes.size())) return fail(errno);
    // The contents must reach the disk before the rename, or a crash could leave the new name on
    // incomplete data.
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (::close(fd.release()) != 0) return fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
    // The rename itself must reach the disk before we report success.
    FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place here, so there is no temporary to unlink.
    if (!folder.valid() || ::fsync(folder.get()) != 0) return failWith(reason, std::strerror(errno));
    return true;
}

void AtomicFile::removeStaleTemporaryFiles(const std::string& path) {
    auto target = writtenPath(path);
    if (!target) return;
    std::string folder = folderOf(*target);
    std::string prefix = temporaryName(*target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    // Names are gathered first and unlinked after the folder is closed, so the listing does not
    // change while it is read.
    std::vector<std::string> stale;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const auto& name : stale) ::unlink(inFolder(folder, name).c_str());
}

}  // namespace foundation
