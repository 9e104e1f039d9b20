#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "appkit/NSGeometry.h"
#include "foundation/Value.h"

namespace quartz {

enum class QCInputType { String, Number, Index, Boolean, Image, Color, Structure };

struct QCColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const QCColor&) const = default;
    // "#RRGGBB" or "#RRGGBBAA".
    static std::optional<QCColor> colorWithText(const std::string& text);
};

struct QCInput {
    std::string key;
    QCInputType type = QCInputType::Structure;
    foundation::Value defaultValue;
};

enum class QCTextAlignment { Left, Center, Right };

struct QCLayer {
    enum class Type { Fill, Image, Text, Headlines };
    Type type = Type::Fill;
    appkit::NSRect frame;  // fractions of the view, origin bottom left
    std::string input;     // the published input the layer shows, empty for none
    std::string text;      // literal text of a Text layer without an input
    std::string font = "DejaVu Sans";
    double size = 0.05;  // text height as a fraction of the view's height
    QCColor color{1, 1, 1, 1};
    QCTextAlignment alignment = QCTextAlignment::Left;
    // An Image layer's "Placeholder": an image file beside the composition, shown while the input holds
    // no image; read when the composition is loaded from its file.
    std::string placeholder;
    std::shared_ptr<foundation::NSObject> placeholderImage;
};

// A composition file: an XML or binary property list holding "OrvexCompositionVersion" 1, the
// published "Inputs" in publication order, a "Background" colour and the "Layers" drawn in order.
class QCComposition {
public:
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

    // Nothing, with the reason in `error`, for anything that is not such a property list.
    static std::optional<QCComposition> compositionWithFile(const std::string& path, std::string& error);
    static std::optional<QCComposition> compositionWithData(const std::uint8_t* data, std::size_t size,
                                                            std::string& error);

    // In publication order.
    const std::vector<QCInput>& inputs() const { return inputs_; }
    // Found by key, however many inputs there are; nullptr for a key the composition does not publish.
    const QCInput* input(const std::string& key) const;
    QCColor background() const { return background_; }
    const std::vector<QCLayer>& layers() const { return layers_; }
    // Reads each Image layer's placeholder from `folder`; one that cannot be read is left out: the layer
    // then shows nothing, as without a placeholder.
    void loadPlaceholders(const std::string& folder);

private:
    static std::optional<QCComposition> compositionWithPropertyList(const foundation::Value& root,
                                                                    std::string& error);
    bool readInputs(const foundation::Value& list, std::string& error);
    bool readLayers(const foundation::Value& list, std::string& error);
    std::optional<QCLayer> readLayer(const foundation::Value& entry, std::size_t index,
                                     std::string& error) const;

    std::vector<QCInput> inputs_;
    // Each key's place in inputs_.
    std::unordered_map<std::string, std::size_t> inputIndex_;
    QCColor background_{0, 0, 0, 1};
    std::vector<QCLayer> layers_;
};

}  // namespace quartz
