// Texts handed to the library's readers are outside input: an expression format, the emoji escape
// form, JSON, numbers and CSV quoting must be read or refused without a crash or undefined arithmetic.
#include <cstdint>
#include <string>

#include "Kq/Classes/KqShorthands+CSV.h"
#include "Kq/Classes/KqShorthands+Parsing.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "foundation/NSExpression.h"
#include "foundation/SystemLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        foundation::SystemLog::setSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto expression = foundation::NSExpression::expressionWithFormat(text))
        expression->expressionValueWithObject();
    kq::decodeEmoji(text);
    kq::encodeEmoji(text);
    kq::dictionary(text);
    kq::intValue(text);
    kq::doubleValue(text);
    kq::numberValue(text);
    kq::csvUnquoted(text);
    kq::alphanumericValue(text);
    kq::prefixEllipsed(text, 3, true);
    kq::subscript(text, kq::ClosedRange{1, 2});
    return 0;
}
