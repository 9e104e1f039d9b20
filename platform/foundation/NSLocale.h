#pragma once

#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace foundation {

// A locale by its identifier ("en_US", "th_TH", "ja_JP@calendar=japanese"); the identifier also
// chooses the locale's calendar and digits.
class NSLocale : public NSObject {
public:
    explicit NSLocale(std::string identifier) : identifier_(std::move(identifier)) {}

    // The user's locale: ICU's default, which it takes from LC_ALL, LC_MESSAGES or LANG.
    static std::shared_ptr<NSLocale> currentLocale();
    static std::shared_ptr<NSLocale> localeWithLocaleIdentifier(const std::string& identifier) {
        return std::make_shared<NSLocale>(identifier);
    }

    const std::string& localeIdentifier() const { return identifier_; }
    std::string description() const override { return identifier_; }

private:
    std::string identifier_;
};

}  // namespace foundation
