/*
 * Reads ICU's default locale afresh on each call and wraps its name.
 */
#include "foundation/NSLocale.h"

#include <unicode/locid.h>

namespace foundation {

std::shared_ptr<NSLocale> NSLocale::currentLocale() {
    return std::make_shared<NSLocale>(icu::Locale::getDefault().getName());
}

}  // namespace foundation
