#pragma once

#include <memory>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

// An arithmetic expression read from a format: numbers (with an optional fraction and exponent),
// parentheses, unary "-" and "+", and the operators "+", "-", "*", "/" and "**" (power, binding right).
// Anything else (functions, variables, key paths, texts, format specifiers) is refused, so a format never
// calls anything: where the platform would raise, expressionWithFormat gives none and logs the refusal.
class NSExpression : public NSObject {
public:
    // None, with one system-log line, for a format it cannot read.
    static std::shared_ptr<NSExpression> expressionWithFormat(const std::string& format);

    // The value, as a double-precision number (division by zero follows IEEE arithmetic); the object
    // is not looked at.
    Value expressionValueWithObject(const Value& object = Value()) const;
    // The format it was read from.
    const std::string& expressionFormat() const { return format_; }
    std::string description() const override { return format_; }

    struct Node;
    NSExpression(std::string format, std::shared_ptr<const Node> root);

private:
    std::string format_;
    std::shared_ptr<const Node> root_;
};

}  // namespace foundation
