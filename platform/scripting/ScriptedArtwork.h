#pragma once

#include <optional>
#include <string>

#include "foundation/Value.h"
#include "scripting/iTunesTrack.h"

namespace scripting {

// An artwork of the scripted player. Besides the values iTunesArtwork holds, reading its `data` can be
// made to raise the platform's standard exception, as a scripting reply that cannot be decoded does.
class ScriptedArtwork : public iTunesArtwork {
public:
    // Throws foundation::NSException with `reason` while set.
    void setDataRaises(std::optional<std::string> reason) { raises_ = std::move(reason); }
    foundation::Value data() const override;

private:
    std::optional<std::string> raises_;
};

}  // namespace scripting
