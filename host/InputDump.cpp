/*
 * Describes a composition's inputs as JSON text and writes it to a file. The view is first
 * searched for in a view tree, then its input values are converted one by one, according to their
 * kind. Images are reduced to their size and a digest of their pixels, so dumps can be compared
 * without holding the pictures. Without a composition the report still has its usual shape, with a
 * null path and empty inputs.
 */
#include "InputDump.h"

#include <openssl/evp.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "appkit/NSImage.h"

namespace {

std::string sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Two digits per byte, the high half first: 0x4f becomes "4f", and the 32 bytes of SHA-256
    // become 64 characters.
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

nlohmann::json toJSON(const foundation::Value& v) {
    using Kind = foundation::Value::Kind;
    // The kind decides which accessor may be dereferenced, so a case must match its accessor.
    // Arrays and dictionaries recurse; binary data is reported by its length alone.
    switch (v.kind()) {
        case Kind::Nil:
        case Kind::Null:
            return nullptr;
        case Kind::Bool:
            return *v.boolean();
        case Kind::Integer:
            return *v.integer();
        case Kind::UnsignedInteger:
            return *v.unsignedInteger();
        case Kind::Double:
            return *v.number();
        case Kind::String:
            return *v.stringPtr();
        case Kind::Date:
            return nlohmann::json{{"date", *v.dateValue()}};
        case Kind::Data:
            return nlohmann::json{{"length", v.bytes()->size()}};
        case Kind::Array: {
            auto out = nlohmann::json::array();
            for (const auto& item : *v.array()) out.push_back(toJSON(item));
            return out;
        }
        case Kind::Dictionary: {
            auto out = nlohmann::json::object();
            for (const auto& [key, item] : *v.dictionary()) out[key] = toJSON(item);
            return out;
        }
        case Kind::Object: {
            if (auto image = v.objectAs<appkit::NSImage>()) {
                if (auto pixels = image->rgbaPixels()) {
                    return nlohmann::json{{"width", pixels->width},
                                          {"height", pixels->height},
                                          {"sha256", sha256Hex(pixels->rgba)}};
                }
                // An image without pixels keeps the same three keys, so readers of the report need
                // no special case for it.
                return nlohmann::json{{"width", 0}, {"height", 0}, {"sha256", nullptr}};
            }
            return v.description();
        }
    }
    return nullptr;
}

}  // namespace

// Searches depth first, testing a view before its children, and returns the first match; null for
// an empty root or when there is none.
std::shared_ptr<quartz::QCView> InputDump::findCompositionView(const std::shared_ptr<appkit::NSView>& root) {
    if (!root) return nullptr;
    if (auto composition = std::dynamic_pointer_cast<quartz::QCView>(root)) return composition;
    for (const auto& child : root->subviews()) {
        if (auto found = findCompositionView(child)) return found;
    }
    return nullptr;
}

std::string InputDump::json(const std::shared_ptr<quartz::QCView>& composition,
                            const foundation::Value& screenNumber) {
    nlohmann::json out;
    // This key is left out when there is no number, whereas "composition" is written even when it
    // is null.
    if (!screenNumber.isNil()) out["NSScreenNumber"] = toJSON(screenNumber);
    auto path = composition ? composition->loadedPath() : std::nullopt;
    out["composition"] = path ? nlohmann::json(*path) : nlohmann::json(nullptr);
    auto inputs = nlohmann::json::object();
    if (composition) {
        for (const auto& key : composition->inputKeys())
            inputs[key] = toJSON(composition->valueForInputKey(key));
    }
    out["inputs"] = inputs;
    // The replace handler puts U+FFFD in place of invalid UTF-8; with the default handler, dump
    // would throw on such a string.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool InputDump::write(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail to reach the disk only at this point.
    return std::fclose(file) == 0 && ok;
}
