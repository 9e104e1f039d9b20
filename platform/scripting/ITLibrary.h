#pragma once

#include <memory>
#include <string>

#include "foundation/NSError.h"
#include "foundation/NSObject.h"

namespace scripting {

inline constexpr const char* ITLibraryErrorDomain = "ITLibraryErrorDomain";
inline constexpr long ITLibraryErrorUnsupportedAPIVersion = 1;
inline constexpr long ITLibraryErrorLibraryNotFound = 2;

// The user's music library. On Linux it is the music folder: $HOME/Music.
class ITLibrary : public foundation::NSObject {
public:
    // API version "1.0" is the one known. Fails (nullptr, *error set) for another version or when the
    // music folder does not exist.
    static std::shared_ptr<ITLibrary> libraryWithAPIVersion(const std::string& version,
                                                            std::shared_ptr<foundation::NSError>* error);
    ITLibrary(std::string apiVersion, std::string musicFolderLocation);
    const std::string& apiVersion() const { return apiVersion_; }
    const std::string& musicFolderLocation() const { return musicFolderLocation_; }

private:
    std::string apiVersion_;
    std::string musicFolderLocation_;
};

}  // namespace scripting
