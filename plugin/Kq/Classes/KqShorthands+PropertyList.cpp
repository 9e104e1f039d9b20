#include "Kq/Classes/KqShorthands+PropertyList.h"
#include "foundation/AtomicFile.h"
#include "foundation/BinaryPropertyListWriter.h"
#include "foundation/NSURL.h"
#include "foundation/StandardOutput.h"

namespace kq {

namespace {

// Returns false at all times, so a failing step can report and leave in one statement.
bool refused(const std::string& reason) {
    foundation::StandardOutput::writeLine("writeAsBinary(to:) " + reason);
    return false;
}

}  // namespace

bool writeAsBinary(const foundation::Value::Dictionary& dictionary, const std::string& to) {
    std::string reason;
    auto bytes = foundation::BinaryPropertyListWriter::write(foundation::Value(dictionary), &reason);
    if (!bytes) return refused(reason);
    if (!foundation::AtomicFile::write(foundation::NSURL::fileURLWithPath(to)->path(), *bytes, 0644,
                                       &reason)) {
        return refused(reason);
    }
    return true;
}

bool writeAsBinary(const foundation::Value& dictionary, const std::string& path) {
    // A null pointer here means the value holds some other kind.
    const auto* entries = dictionary.dictionary();
    if (!entries) return refused("the value is no dictionary");
    return writeAsBinary(*entries, path);
}

}  // namespace kq
