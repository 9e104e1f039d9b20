#pragma once

#include <string>

namespace foundation {

// The text operations of the platform's string class that the plug-in relies on, over UTF-8 texts.
class NSString {
public:
    // Full Unicode lower-case mapping, independent of the user's language ("ÄBC" gives "äbc").
    static std::string lowercaseString(const std::string& text);
    // Full Unicode upper-case mapping, independent of the user's language ("straße" gives "STRASSE").
    static std::string uppercaseString(const std::string& text);
    // Plain substring test on the UTF-8 bytes; an empty needle is contained nowhere, as the platform says.
    static bool containsString(const std::string& text, const std::string& needle);
    // The part after the last "/", trailing "/" ignored; "/" for the root and "" for "".
    static std::string lastPathComponent(const std::string& path);
};

}  // namespace foundation
