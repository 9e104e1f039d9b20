/*
 * Turns a property list into a QCComposition, or into nothing plus a reason in `error`. A file is
 * read into bytes, the bytes are parsed into a Value tree, and the tree is checked and copied into
 * the composition's own fields. Inputs are read before layers, because a layer may name only an
 * input that is already published. The first entry that breaks a rule ends the load, so a partly
 * filled composition does not reach the caller. Placeholder images are a separate step, since only
 * a caller that knows the folder can load them.
 */
#include "quartz/QCComposition.h"

#include <cmath>
#include <filesystem>

#include "appkit/NSImage.h"
#include "foundation/ASCII.h"
#include "foundation/InputFile.h"
#include "foundation/PropertyList.h"

namespace quartz {

using foundation::Value;

namespace {

// The match is exact, capitals included: "Number" is known, "number" gives nothing and makes
// readInputs refuse the whole composition.
std::optional<QCInputType> inputTypeWithName(const std::string& name) {
    static const std::pair<const char*, QCInputType> kTypes[] = {
        {"String", QCInputType::String},       {"Number", QCInputType::Number}, {"Index", QCInputType::Index},
        {"Boolean", QCInputType::Boolean},     {"Image", QCInputType::Image},   {"Color", QCInputType::Color},
        {"Structure", QCInputType::Structure},
    };
    for (const auto& [text, type] : kTypes) {
        if (name == text) return type;
    }
    return std::nullopt;
}

std::optional<QCLayer::Type> layerTypeWithName(const std::string& name) {
    if (name == "Fill") return QCLayer::Type::Fill;
    if (name == "Image") return QCLayer::Type::Image;
    if (name == "Text") return QCLayer::Type::Text;
    if (name == "Headlines") return QCLayer::Type::Headlines;
    return std::nullopt;
}

// Reads x, y, width and height in that order. A negative width or height is refused, while the
// origin may be negative and no value is capped at 1, so a layer may reach past the view's edges.
// A zero size passes here, and the renderer skips such a layer.
std::optional<appkit::NSRect> frameWithValue(const Value& value) {
    const Value::Array* parts = value.array();
    if (!parts || parts->size() != 4) return std::nullopt;
    double numbers[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const Value& part = (*parts)[i];
        // The boolean test stands on its own so that true or false is refused whatever number()
        // makes of it. Infinity and NaN must not get into the pixel arithmetic done with the frame
        // later.
        if (part.isBool() || !part.number() || !std::isfinite(*part.number())) return std::nullopt;
        numbers[i] = *part.number();
    }
    if (numbers[2] < 0 || numbers[3] < 0) return std::nullopt;
    return appkit::NSMakeRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

}  // namespace

// The length test comes first: it keeps every index of the loop inside the text and leaves only
// whole pairs of digits. "#FF8000" runs the loop three times and gives 255/255 = 1, 128/255 =
// about 0.502 and 0, with alpha left at 1; a fourth pair, as in "#FF800080", sets alpha to about
// 0.502.
std::optional<QCColor> QCColor::colorWithText(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    double channels[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int high = foundation::asciiHexValue(text[1 + i * 2]),
                  low = foundation::asciiHexValue(text[2 + i * 2]);
        // asciiHexValue's negative result marks a character that is no hex digit; one such
        // character refuses the whole colour.
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = (high * 16 + low) / 255.0;
    }
    return QCColor{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<QCComposition> QCComposition::compositionWithFile(const std::string& path, std::string& error) {
    std::string reason;
    int systemError = 0;
    auto bytes = foundation::InputFile::read(path, kMaxFileBytes, &reason, &systemError);
    if (!bytes) {
        // A non-zero systemError means that the system refused the read, so the reason goes in
        // brackets. Otherwise the reason itself completes the sentence "the file is ...".
        error = systemError ? "the file cannot be read (" + reason + ")" : "the file is " + reason;
        return std::nullopt;
    }
    // An empty file gets its own message here instead of whatever the parser would say about it.
    if (bytes->empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    return compositionWithData(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), error);
}

std::optional<QCComposition> QCComposition::compositionWithData(const std::uint8_t* data, std::size_t size,
                                                                std::string& error) {
    if (!data || size > kMaxFileBytes) {
        error = "the file is too large";
        return std::nullopt;
    }
    std::string reason;
    auto tree =
        foundation::PropertyList::parse(std::string(reinterpret_cast<const char*>(data), size), &reason);
    if (!tree) {
        error = "not a property list (" + reason + ")";
        return std::nullopt;
    }
    return compositionWithPropertyList(tree->toValue(), error);
}

// Checks the version before anything else, so a property list of another kind is reported as such
// and not by its first odd entry.
std::optional<QCComposition> QCComposition::compositionWithPropertyList(const Value& root,
                                                                        std::string& error) {
    if (!root.dictionary()) {
        error = "the property list is not a dictionary";
        return std::nullopt;
    }
    const Value version = root["OrvexCompositionVersion"];
    if (version.isNil()) {
        error = "no \"OrvexCompositionVersion\": not a composition";
        return std::nullopt;
    }
    // Only the number 1 is accepted. The boolean test comes first, so a version of true is refused
    // as well.
    if (version.isBool() || !version.number() || *version.number() != 1.0) {
        error = "unsupported \"OrvexCompositionVersion\" " + version.description();
        return std::nullopt;
    }
    QCComposition composition;
    if (!composition.readInputs(root["Inputs"], error)) return std::nullopt;
    // Without a "Background" the field keeps its default, opaque black. One that is present but
    // unreadable fails the load instead of falling back to black.
    const Value background = root["Background"];
    if (!background.isNil()) {
        auto color = background.string() ? QCColor::colorWithText(*background.string()) : std::nullopt;
        if (!color) {
            error = "\"Background\" is not a colour text";
            return std::nullopt;
        }
        composition.background_ = *color;
    }
    // Must follow readInputs: readLayer looks up each layer's input in the index which that call
    // fills.
    if (!composition.readLayers(root["Layers"], error)) return std::nullopt;
    return composition;
}

// A missing list is valid and leaves the composition without inputs. On failure the entries read
// so far stay in the members, which is harmless because the caller then discards the composition.
bool QCComposition::readInputs(const Value& list, std::string& error) {
    if (list.isNil()) return true;
    if (!list.array()) {
        error = "\"Inputs\" is not an array";
        return false;
    }
    for (std::size_t i = 0; i < list.array()->size(); ++i) {
        const Value& entry = (*list.array())[i];
        const std::string where = "input " + std::to_string(i);
        // An empty key is refused because an empty QCLayer::input means "no input"; a layer could
        // not refer to an input of that name.
        auto key = entry["Key"].string();
        if (!key || key->empty()) {
            error = where + " has no \"Key\"";
            return false;
        }
        auto typeName = entry["Type"].string();
        auto type = typeName ? inputTypeWithName(*typeName) : std::nullopt;
        if (!type) {
            error = where + " (" + *key + ") has no known \"Type\"";
            return false;
        }
        // The index is taken before the push_back below, so it equals the place the input is about
        // to get: the third input is stored under 2. emplace leaves an existing key alone and
        // reports false, which is how a duplicate is found.
        if (!inputIndex_.emplace(*key, inputs_.size()).second) {
            error = "input \"" + *key + "\" is published twice";
            return false;
        }
        inputs_.push_back(QCInput{*key, *type, entry["Default"]});
    }
    return true;
}

bool QCComposition::readLayers(const Value& list, std::string& error) {
    if (list.isNil()) return true;
    if (!list.array()) {
        error = "\"Layers\" is not an array";
        return false;
    }
    for (std::size_t i = 0; i < list.array()->size(); ++i) {
        auto layer = readLayer((*list.array())[i], i, error);
        if (!layer) return false;
        layers_.push_back(std::move(*layer));
    }
    return true;
}

// Builds one layer from its entry, starting from QCLayer's defaults and overwriting what the entry
// gives. `index` counts from zero and serves only the messages. Optional entries may be absent,
// but one that is present with a wrong value fails the load.
std::optional<QCLayer> QCComposition::readLayer(const Value& entry, std::size_t index,
                                                std::string& error) const {
    const std::string where = "layer " + std::to_string(index);
    if (!entry.dictionary()) {
        error = where + " is not a dictionary";
        return std::nullopt;
    }
    QCLayer layer;
    auto typeName = entry["Type"].string();
    auto type = typeName ? layerTypeWithName(*typeName) : std::nullopt;
    if (!type) {
        error = where + " has no known \"Type\"";
        return std::nullopt;
    }
    layer.type = *type;
    auto frame = frameWithValue(entry["Frame"]);
    if (!frame) {
        error = where + " has no \"Frame\" of four numbers";
        return std::nullopt;
    }
    layer.frame = *frame;

    const Value input = entry["Input"];
    if (!input.isNil()) {
        // Also turns away an empty text, since readInputs lets no empty key into the index.
        if (!input.string() || !this->input(*input.string())) {
            error = where + " shows an input that is not published";
            return std::nullopt;
        }
        layer.input = *input.string();
    }
    // Image and Headlines layers have no content of their own to draw. Fill and Text layers work
    // without an input.
    const bool needsInput = layer.type == QCLayer::Type::Image || layer.type == QCLayer::Type::Headlines;
    if (needsInput && layer.input.empty()) {
        error = where + " needs an \"Input\"";
        return std::nullopt;
    }
    if (const Value text = entry["Text"]; !text.isNil()) {
        if (!text.string()) {
            error = where + " has a \"Text\" that is not a text";
            return std::nullopt;
        }
        layer.text = *text.string();
    }
    if (const Value placeholder = entry["Placeholder"]; !placeholder.isNil()) {
        const std::string* name = placeholder.stringPtr();
        // The name is later joined to the composition's folder, so it may not contain a slash or
        // be "..", which would lead out of that folder. Layers other than Image may not carry the
        // entry at all.
        if (layer.type != QCLayer::Type::Image || !name || name->empty() ||
            name->find('/') != std::string::npos || *name == "..") {
            error = where + " has a \"Placeholder\" that is not the name of an image beside the composition";
            return std::nullopt;
        }
        layer.placeholder = *name;
    }
    // Headlines start from a smaller text size than other layers. This has to come before "Size"
    // is read, or it would overwrite the composition's own value.
    if (layer.type == QCLayer::Type::Headlines) layer.size = 0.03;
    if (const Value font = entry["Font"]; !font.isNil()) {
        if (!font.string() || font.string()->empty()) {
            error = where + " has a \"Font\" that is not a family name";
            return std::nullopt;
        }
        layer.font = *font.string();
    }
    if (const Value size = entry["Size"]; !size.isNil()) {
        // The comparisons are written as negations so that NaN, which fails both, is refused too.
        // A size of 0.05 gives 30 pixel text in a view 600 pixels high.
        if (size.isBool() || !size.number() || !(*size.number() > 0) || !(*size.number() <= 1)) {
            error = where + " has a \"Size\" that is not a fraction of the height";
            return std::nullopt;
        }
        layer.size = *size.number();
    }
    if (const Value color = entry["Color"]; !color.isNil()) {
        auto parsed = color.string() ? QCColor::colorWithText(*color.string()) : std::nullopt;
        if (!parsed) {
            error = where + " has a \"Color\" that is not a colour text";
            return std::nullopt;
        }
        layer.color = *parsed;
    }
    if (const Value alignment = entry["Alignment"]; !alignment.isNil()) {
        // A value that is not a text becomes "" here and so ends in the error branch below.
        const std::string name = alignment.string().value_or("");
        if (name == "Left") {
            layer.alignment = QCTextAlignment::Left;
        } else if (name == "Center") {
            layer.alignment = QCTextAlignment::Center;
        } else if (name == "Right") {
            layer.alignment = QCTextAlignment::Right;
        } else {
            error = where + " has an \"Alignment\" other than Left, Center or Right";
            return std::nullopt;
        }
    }
    return layer;
}

// The pointer leads into inputs_, so it is good only while the composition lives.
const QCInput* QCComposition::input(const std::string& key) const {
    auto found = inputIndex_.find(key);
    return found == inputIndex_.end() ? nullptr : &inputs_[found->second];
}

// Has to run while the composition can still be changed, before it is shared as const.
void QCComposition::loadPlaceholders(const std::string& folder) {
    for (auto& layer : layers_) {
        if (layer.placeholder.empty()) continue;
        const std::string path = folder + "/" + layer.placeholder;
        // With an error code the file test returns false on failure instead of throwing, so a
        // missing file just leaves the layer without a placeholder image.
        std::error_code ignored;
        // Only a plain file: a pipe or a device beside a composition must not block the load.
        if (std::filesystem::is_regular_file(path, ignored))
            layer.placeholderImage = appkit::NSImage::initWithContentsOfFile(path);
    }
}

}  // namespace quartz
