#pragma once

#include <string>

// Text styles of the host's terminal frames.
inline std::string bold(const std::string& s) {
    return "\x1b[1m" + s + "\x1b[22m";
}
inline std::string dim(const std::string& s) {
    return "\x1b[2m" + s + "\x1b[22m";
}
inline std::string inverse(const std::string& s) {
    return "\x1b[7m" + s + "\x1b[27m";
}
