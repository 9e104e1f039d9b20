#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace feedkit {

// HTML's named character references (the HTML 5 list, those written with their ";"): feeds use them
// without declaring them, and a reader of feeds reads them as the characters they name.
class HTMLEntities {
public:
    // The characters, as UTF-8, that the name (without "&" and ";") stands for; absent for other names.
    static std::optional<std::string_view> characters(std::string_view name);

private:
    struct Entry {
        const char* name;
        const char* characters;
    };
    static const Entry kTable[2125];  // sorted by the names' bytes
};

}  // namespace feedkit
