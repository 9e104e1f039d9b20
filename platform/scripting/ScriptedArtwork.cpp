/*
 * Lets reading `data` fail on demand, while `rawData` is not overridden and keeps answering.
 */
#include "scripting/ScriptedArtwork.h"

#include "foundation/NSException.h"

namespace scripting {

foundation::Value ScriptedArtwork::data() const {
    if (raises_) throw foundation::NSException(foundation::NSGenericException, *raises_);
    return iTunesArtwork::data();
}

}  // namespace scripting
