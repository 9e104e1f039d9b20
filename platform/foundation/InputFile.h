#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace foundation {

// Reads a file whose path comes from outside (settings, the user, a bundle) without ever blocking on
// it: the file is opened without waiting for a peer (a named pipe would otherwise hold the caller for
// good), and only a regular file is read.
class InputFile {
public:
    // The whole file, at most `limit` bytes. Nullopt with a reason otherwise: "not a regular file",
    // "larger than <limit> bytes", or the system's text for why it cannot be opened or read, whose
    // error number goes to `systemError` (0 for the others).
    static std::optional<std::string> read(const std::string& path, std::size_t limit,
                                           std::string* reason = nullptr, int* systemError = nullptr);
};

}  // namespace foundation
