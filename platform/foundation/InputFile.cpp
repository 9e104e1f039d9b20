/*
 * Reads a whole regular file into memory through a single descriptor. The type and size checks
 * query the open descriptor, not the path, so they describe the very file that is then read in
 * chunks until end of file. Failures leave through two lambdas that fill whichever optional
 * outputs the caller passed.
 */
#include "foundation/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "foundation/FileDescriptor.h"

namespace foundation {

std::optional<std::string> InputFile::read(const std::string& path, std::size_t limit, std::string* reason,
                                           int* systemError) {
    if (systemError) *systemError = 0;
    auto fail = [&](std::string why, int error = 0) -> std::optional<std::string> {
        if (reason) *reason = std::move(why);
        if (systemError) *systemError = error;
        return std::nullopt;
    };
    auto failWithErrno = [&] {
        int error = errno;
        return fail(std::strerror(error), error);
    };
    // c_str() ends at the first NUL, so "a\0b" would open "a", a different file.
    if (path.find('\0') != std::string::npos) return fail(std::strerror(ENOENT), ENOENT);
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return failWithErrno();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failWithErrno();
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return fail(tooLarge);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWithErrno();
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (static_cast<std::size_t>(n) > limit - bytes.size()) return fail(tooLarge);
        // Appending only after the check keeps bytes.size() within limit, so the subtraction
        // cannot wrap: with limit 10 and 8 bytes held, a chunk of 3 exceeds the remaining 2.
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace foundation
