#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace orvex::test {

// Points views at a companion port for one test and puts the previous setting back.
class CompanionPort {
public:
    explicit CompanionPort(int port) {
        if (const char* old = std::getenv(kVariable)) previous_ = old;
        setenv(kVariable, std::to_string(port).c_str(), 1);
    }
    ~CompanionPort() {
        if (previous_)
            setenv(kVariable, previous_->c_str(), 1);
        else
            unsetenv(kVariable);
    }
    CompanionPort(const CompanionPort&) = delete;
    CompanionPort& operator=(const CompanionPort&) = delete;

private:
    static constexpr const char* kVariable = "ORVEX_COMPANION_PORT";
    std::optional<std::string> previous_;
};

}  // namespace orvex::test
