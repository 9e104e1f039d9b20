#pragma once

// Quoting and unquoting of CSV fields, and the module's line-feed constant.

#include <string>

namespace kq {

// One line feed; made once, on first use.
const std::string& newLine();

// The text as one quoted CSV field: each double quote doubled, the whole in double quotes ("" for "").
std::string csvEscaped(const std::string& text);
std::string csvString(const std::string& text);
// Every double quote at either end removed; quotes inside stay.
std::string removingCSVQuotes(const std::string& text);
// Every leading and trailing character that occurs in `characters` removed.
std::string trimmingCharacter(const std::string& text, const std::string& characters);
// The text without its first and last character when both are double quotes (a lone quote gives "");
// doubled quotes inside stay doubled.
std::string csvUnquoted(const std::string& text);

}  // namespace kq
