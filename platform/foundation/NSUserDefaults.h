#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

class DefaultsDomain;

// A defaults domain: one set of values per domain name per process, shared by every caller, read
// lazily from $XDG_CONFIG_HOME/orvex/<domain>.plist and written back by synchronize, on its own soon
// after a change, and when the process ends (exit, SIGTERM, SIGINT).
class NSUserDefaults : public NSObject {
public:
    // The process's standard user defaults: the domain named by the main bundle's identifier
    // ("org.orvex.saver-host" unless the host's bundle says otherwise).
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // A domain of its own that lives only in memory and is never persisted.
    NSUserDefaults();

    Value objectForKey(const std::string& key) const;  // nil when absent
    // Absent or of another kind reads as false; numbers: != 0; texts: "YES" or "true" in any case, else
    // their leading integer != 0.
    bool boolForKey(const std::string& key) const;
    // Texts, and numbers as their description text.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Nil removes the key. Values a property list cannot hold (objects, null, nil inside a
    // collection...) are refused with a log line. Visible at once to every reader in the process, and
    // written to the file within about a second.
    void setObject(const Value& value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Merges this process's changes into the domain's file and reads back what it holds; false on
    // failure (logged). Always true for an in-memory domain.
    bool synchronize();
    std::optional<std::string> domainName() const;
    // Writes every domain's changes not yet written. Runs by itself at exit(); a process that leaves
    // by _exit() calls it first.
    static void writePendingChanges();

    // Forgets every domain in memory and the changes not yet written, as a killed process would; the
    // next access reads the files again.
    static void resetForTesting();

protected:
    // The persisted domain of that name.
    explicit NSUserDefaults(std::string domainName);
    // The name of the application's own domain, which the standard user defaults use.
    static std::string applicationDomainName();

private:
    std::shared_ptr<DefaultsDomain> domain() const;

    std::optional<std::string> domainName_;
    std::shared_ptr<DefaultsDomain> ownDomain_;  // in-memory domains only
};

}  // namespace foundation
