/*
 * Opens a music library by checking the requested API version and then the Music folder under
 * HOME. Failures return nullptr and, if the caller passed an error slot, fill it with a code and
 * text.
 */
#include "scripting/ITLibrary.h"

#include <cstdlib>
#include <filesystem>

namespace scripting {

namespace {
std::shared_ptr<ITLibrary> failure(std::shared_ptr<foundation::NSError>* error, long code, std::string text) {
    if (error) *error = std::make_shared<foundation::NSError>(ITLibraryErrorDomain, code, std::move(text));
    return nullptr;
}
}  // namespace

ITLibrary::ITLibrary(std::string apiVersion, std::string musicFolderLocation)
    : apiVersion_(std::move(apiVersion)), musicFolderLocation_(std::move(musicFolderLocation)) {}

std::shared_ptr<ITLibrary> ITLibrary::libraryWithAPIVersion(const std::string& version,
                                                            std::shared_ptr<foundation::NSError>* error) {
    // Clears an error left from an earlier call, so after success the slot is empty.
    if (error) error->reset();
    if (version != "1.0") {
        return failure(error, ITLibraryErrorUnsupportedAPIVersion,
                       "Unsupported API version " + version + ".");
    }
    const char* home = std::getenv("HOME");
    // An unset and an empty HOME are treated alike; an empty one would otherwise lead to "/Music".
    if (!home || !*home) return failure(error, ITLibraryErrorLibraryNotFound, "No home folder to look in.");
    std::string folder = std::string(home) + "/Music";
    std::error_code ec;
    // The error_code overload reports failures as false instead of throwing.
    if (!std::filesystem::is_directory(folder, ec)) {
        return failure(error, ITLibraryErrorLibraryNotFound, "No music library at " + folder + ".");
    }
    return std::make_shared<ITLibrary>(version, folder);
}

}  // namespace scripting
