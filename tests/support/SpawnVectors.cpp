/*
 * Builds the null-terminated pointer arrays for posix_spawn over strings the object owns, so it
 * must outlive the spawn call.
 */
#include "support/SpawnVectors.h"

extern char** environ;

namespace orvex::test {

SpawnVectors::SpawnVectors(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
    arguments_.push_back(program);
    arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        // Splits at the first equals sign: "A=b=c" gives the name "A" and the value "b=c".
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : environment) merged[k] = v;
    for (const auto& [k, v] : merged) environment_.push_back(k + "=" + v);
    // Pointers are taken only once both string lists are complete, because growing a vector can
    // move its strings.
    for (auto& a : arguments_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (auto& e : environment_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
}

}  // namespace orvex::test
