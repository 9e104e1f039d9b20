#pragma once

#include <map>
#include <optional>
#include <string>

namespace foundation {

// A bundle's string table (<language>.lproj/<table>.strings): keys and their translations, read from
// the text form ("key" = "value"; with comments and escapes, unquoted words allowed) or from an XML
// property list holding a dictionary of texts. The file is outside input: anything else is refused.
class StringsTable {
public:
    using Entries = std::map<std::string, std::string>;

    // Files beyond this size are no string table.
    static constexpr std::size_t maximumSize = 16 << 20;

    // The entries of a table's bytes (UTF-8, or UTF-16 with its byte-order mark); a key given twice
    // keeps its last value. nullopt with a reason (naming the line) for anything that is not a table.
    static std::optional<Entries> parse(const std::string& bytes, std::string* reason);
    // The same for a file; a missing, unreadable or oversized file is refused with a reason.
    static std::optional<Entries> read(const std::string& path, std::string* reason);
};

}  // namespace foundation
