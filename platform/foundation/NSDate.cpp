/*
 * Asks the clock afresh on each call and caches nothing.
 */
#include "foundation/NSDate.h"

#include "foundation/NSRunLoop.h"

namespace foundation {

double NSDate::date() {
    return NSRunLoop::mainRunLoop().clock()->date();
}

}  // namespace foundation
