#pragma once

#include <string>

namespace orvex::test {

// A fresh HOME and XDG_CONFIG_HOME for one test, removed afterwards.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    const std::string& path() const { return path_; }
    std::string configDir() const { return path_ + "/.config"; }

private:
    std::string path_;
    std::string oldHome_, oldConfig_;
    bool hadHome_ = false, hadConfig_ = false;
};

}  // namespace orvex::test
