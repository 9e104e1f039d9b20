#include "Preferences/PreferencesWC.h"

std::shared_ptr<PreferencesWC> PreferencesWC::initWithWindowNibName(const std::string&) {
    return nullptr;
}
