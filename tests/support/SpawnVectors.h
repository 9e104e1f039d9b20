#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvex::test {

// The argument and environment vectors posix_spawn takes for a program the tests start: its arguments
// after its own path, and this process's environment with `environment`'s entries added or replaced.
class SpawnVectors {
public:
    SpawnVectors(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment);
    char* const* argv() { return argv_.data(); }
    char* const* envp() { return envp_.data(); }

private:
    std::vector<std::string> arguments_, environment_;
    std::vector<char*> argv_, envp_;
};

}  // namespace orvex::test
