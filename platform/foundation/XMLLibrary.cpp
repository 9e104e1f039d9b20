/*
 * Runs xmlInitParser once per process; concurrent callers wait until it has finished.
 */
#include "foundation/XMLLibrary.h"

#include <libxml/parser.h>

#include <mutex>

namespace foundation {

void XMLLibrary::initialize() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace foundation
