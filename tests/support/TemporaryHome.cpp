/*
 * Points HOME and XDG_CONFIG_HOME at a new folder and restores both on destruction. The old values
 * are read before they are overwritten.
 */
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/NSUserDefaults.h"

namespace orvex::test {

TemporaryHome::TemporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-home-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, hence the modifiable string.
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : pattern;
    std::filesystem::create_directories(configDir());
    // The flag tells a variable that was unset from one set to an empty string.
    if (const char* h = std::getenv("HOME")) {
        hadHome_ = true;
        oldHome_ = h;
    }
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) {
        hadConfig_ = true;
        oldConfig_ = c;
    }
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", configDir().c_str(), 1);
}

TemporaryHome::~TemporaryHome() {
    // Settings read from this home must not be written back into it once it is gone.
    foundation::NSUserDefaults::resetForTesting();
    if (hadHome_)
        setenv("HOME", oldHome_.c_str(), 1);
    else
        unsetenv("HOME");
    if (hadConfig_)
        setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace orvex::test
