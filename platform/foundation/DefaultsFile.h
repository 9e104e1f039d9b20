#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "foundation/PropertyList.h"

namespace foundation {

// The file behind one defaults domain: an XML property list at
// $XDG_CONFIG_HOME/orvex/<domain>.plist ($HOME/.config when unset). Writers take an advisory lock on
// a lock file beside it and replace the file atomically, so readers only ever see a whole file. A file
// that was read and found malformed is renamed aside (".corrupt") rather than overwritten; one that
// cannot be read at all (permissions, I/O, too large, no regular file, a link to nothing) stays as it
// is and is not written: nothing but the user's own settings file is ever renamed or replaced. A
// symbolic link to a regular file is written through.
class DefaultsFile {
public:
    // Entries to store (a tree) or remove (nullopt), by key.
    using Changes = std::map<std::string, std::optional<PropertyList>>;

    explicit DefaultsFile(const std::string& domainName);

    // The folder holding every domain's file; nullopt when neither XDG_CONFIG_HOME nor a home is known.
    static std::optional<std::string> folder();
    // The file name of a domain: bytes outside [A-Za-z0-9._-] are percent-escaped, so no name can
    // reach outside the folder.
    static std::string fileNameForDomain(const std::string& domainName);

    const std::string& path() const { return path_; }

    // The file's dictionary; empty when there is no file yet or when it could not be read (a
    // malformed file is then set aside when possible; logged either way).
    PropertyList load() const;

    // Under the lock: reads the file's current dictionary (a malformed file is set aside and what
    // `whenMalformed` gives taken instead), applies the changes and, when there are any, replaces the
    // file atomically. Returns the dictionary now stored; nullopt on failure (logged), also when the
    // file cannot be read or a malformed one cannot be set aside: it is never replaced without a copy.
    std::optional<PropertyList> merge(const Changes& changes,
                                      const std::function<PropertyList()>& whenMalformed) const;

private:
    enum class ReadResult { Read, Missing, Malformed, Unreadable };
    ReadResult read(PropertyList& tree, std::string& reason) const;
    void logLeftAsItIs(const std::string& reason) const;
    // Renames the malformed file aside and logs it; false when that failed.
    bool setAside(const std::string& reason) const;
    bool ensureFolder(std::string& reason) const;

    std::string folder_;  // empty when unknown
    std::string fileName_;
    std::string path_;
};

}  // namespace foundation
