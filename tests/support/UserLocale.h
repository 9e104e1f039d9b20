#pragma once

#include <unicode/locid.h>

namespace orvex::test {

// Sets the user's locale (ICU's default) for one test and puts the previous one back.
class UserLocale {
public:
    explicit UserLocale(const char* identifier) : previous_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(identifier), status);
    }
    ~UserLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

private:
    icu::Locale previous_;
};

}  // namespace orvex::test
