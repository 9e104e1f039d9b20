#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace foundation {

// A property-list tree owned opaquely, so callers can edit a parsed file entry by entry and write it
// back without losing entries they do not understand.
class PropertyList {
public:
    // Nesting deeper than this is refused: no file or value may exhaust the stack.
    static constexpr int maximumDepth = 256;

    // Parses an XML or a binary property list; nullopt with a reason for anything else. Binary lists
    // go through BinaryPropertyListReader, which refuses one whose shared references expand past its
    // limits. A binary list's null values (which trees cannot hold) refuse it too.
    static std::optional<PropertyList> parse(const std::string& bytes, std::string* reason);
    // The tree of a value; nullopt with a reason when the value holds something a property list
    // cannot carry faithfully (objects, nil or null, texts with NUL, dates out of range...).
    static std::optional<PropertyList> fromValue(const Value& value, std::string* reason);
    // Which dates a check lets through: those a tree holds (whole seconds that fit in 32 bits, as
    // libplist keeps them) or any, as the binary format keeps a date as a 64-bit float.
    enum class Dates { OfATree, Any };
    // Only the check of fromValue, or of a writer that takes any date.
    static std::optional<std::string> problemWithValue(const Value& value, Dates dates = Dates::OfATree);
    static PropertyList emptyDictionary();

    PropertyList(PropertyList&& other) noexcept;
    PropertyList& operator=(PropertyList&& other) noexcept;
    PropertyList(const PropertyList& other);
    PropertyList& operator=(const PropertyList& other);
    ~PropertyList();

    bool isDictionary() const;
    // Dictionary editing; no-ops on other kinds.
    void setEntry(const std::string& key, const PropertyList& entry);
    void removeEntry(const std::string& key);

    // The tree as a value; entries of kinds a Value cannot hold (UIDs) are left out.
    Value toValue() const;
    // XML text that parses back to the same tree; nullopt with a reason when libplist's writer would
    // not reproduce it.
    std::optional<std::string> xml(std::string* reason) const;
    // The binary format ("bplist00") of the tree, checked the same way. Dates keep whole seconds, as in
    // XML; BinaryPropertyListWriter writes values with their dates whole.
    std::optional<std::string> binary(std::string* reason) const;

private:
    explicit PropertyList(void* node) : node_(node) {}
    // What `writer` makes of the tree, when it parses back to the same tree.
    std::optional<std::string> written(std::optional<std::string> (*writer)(void*), const char* what,
                                       std::string* reason) const;
    void* node_ = nullptr;  // plist_t
};

}  // namespace foundation
