/*
 * Converts text to and from Base64, and hands file paths to the workspace to reveal or open.
 * Decoding comes in a lenient form that yields raw bytes and a strict one that also demands
 * readable text. Both file actions first pass through the same existence check.
 */
#include <filesystem>

#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqShorthands+TextConversions.h"
#include "appkit/NSWorkspace.h"
#include "foundation/Base64.h"
#include "foundation/NSURL.h"

namespace kq {

namespace {

bool fileExistsAtPath(const std::string& path) {
    // With the error_code overload a failed lookup, such as a folder that may not be searched,
    // counts as missing instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

std::optional<std::string> base64(const std::string& text) {
    return foundation::Base64::encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::optional<foundation::Value::Bytes> base64Data(const std::string& text) {
    return foundation::Base64::decodeIgnoringUnknownCharacters(text);
}

std::optional<std::string> fromBase64(const std::string& text) {
    auto bytes = foundation::Base64::decode(text);
    if (!bytes) return std::nullopt;
    return NSStringKq::stringWithData(*bytes);
}

std::optional<std::string> base64DecodedString(const std::string& text) {
    return fromBase64(text);
}

void fileShowInFinder(const std::string& path) {
    if (!fileExistsAtPath(path)) return;
    appkit::NSWorkspace::sharedWorkspace()->activateFileViewerSelectingURLs(
        {foundation::NSURL::fileURLWithPath(path)});
}

void fileOpen(const std::string& path) {
    if (!fileExistsAtPath(path)) return;
    appkit::NSWorkspace::sharedWorkspace()->openURL(foundation::NSURL::fileURLWithPath(path));
}

}  // namespace kq
