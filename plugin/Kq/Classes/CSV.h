#pragma once

#include <string>
#include <vector>

namespace kq {

// Comma-separated text from a header row and ready-made data lines.
class CSV {
public:
    CSV() = default;
    // The headers, each quoted as one field, joined by ","; then newLine and the data lines joined by
    // newLine, unchanged. No line feed follows the last line and no carriage return is written.
    static std::string buildCSV(const std::vector<std::string>& headers,
                                const std::vector<std::string>& lines);
};

}  // namespace kq
