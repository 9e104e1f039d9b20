#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace orvex::test {

// Writes a fixture file whole, making the folders on its way.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace orvex::test
