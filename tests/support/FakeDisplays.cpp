/*
 * Builds EDID blocks byte by byte and swaps the global screen list and display registry for
 * made-up ones. A layout makes an NSScreen for each entry, and a registry display as well when the
 * entry has a number and is registered. The earlier lists are saved before the change and put back
 * by the destructor.
 */
#include "support/FakeDisplays.h"

#include <numeric>

namespace orvex::test {

std::string makeEDID(const std::string& vendorCode, std::uint16_t product, std::uint32_t serial,
                     const std::optional<std::string>& monitorName) {
    std::string block(128, '\0');
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), block.begin());
    unsigned vendor = 0;
    // Five bits a letter with A as 1, so the code must be capitals: "DEL" is 4, 5, 12, which packs
    // to 0x10AC. It is stored high byte first, unlike the product and serial numbers below.
    for (char letter : vendorCode.substr(0, 3))
        vendor = vendor << 5 | static_cast<unsigned>(letter - 'A' + 1);
    block[8] = static_cast<char>(vendor >> 8);
    block[9] = static_cast<char>(vendor & 0xFF);
    block[10] = static_cast<char>(product & 0xFF);
    block[11] = static_cast<char>(product >> 8);
    for (int i = 0; i < 4; ++i) block[12 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
    // EDID version 1, revision 4.
    block[18] = 1;
    block[19] = 4;
    // The first descriptor is a timing (non-zero pixel clock); the name goes in the second.
    block[54] = 0x01;
    block[55] = 0x1D;
    if (monitorName) {
        // The second descriptor starts at byte 72. Its leading zeros mark it as no timing, 0xFC as
        // a monitor name, and the text fills bytes 77 to 89.
        block[75] = static_cast<char>(0xFC);
        std::string text = monitorName->substr(0, 13);
        // A shorter name ends with a newline and is padded with spaces; one of 13 characters or
        // more fills the field without an end mark.
        if (text.size() < 13) text += '\n';
        text.resize(13, ' ');
        std::copy(text.begin(), text.end(), block.begin() + 77);
    }
    unsigned sum = std::accumulate(block.begin(), block.end() - 1, 0u,
                                   [](unsigned s, char c) { return s + static_cast<unsigned char>(c); });
    // Brings the sum of all 128 bytes to a multiple of 256: a sum of 1000 leaves 232, so the byte
    // is 24. The outer modulo turns 256 into 0.
    block[127] = static_cast<char>((256 - sum % 256) % 256);
    return block;
}

FakeDisplayLayout::FakeDisplayLayout(const std::vector<Screen>& screens)
    : previousScreens_(appkit::NSScreen::screens()),
      previousDisplays_(coregraphics::DisplayRegistry::displays()) {
    std::vector<coregraphics::DisplayRegistry::Display> displays;
    for (const auto& s : screens) {
        foundation::Value::Dictionary description{
            {"NSDeviceSize",
             foundation::Value::Dictionary{{"width", s.frame.size.width}, {"height", s.frame.size.height}}}};
        if (s.displayID) description["NSScreenNumber"] = foundation::Value(*s.displayID);
        screens_.push_back(std::make_shared<appkit::NSScreen>(s.frame, foundation::Value(description)));
        if (s.displayID && s.registered) {
            coregraphics::DisplayRegistry::Display display{*s.displayID, s.connector, std::nullopt};
            if (s.edid) display.edid = coregraphics::EDID::parse(*s.edid, nullptr);
            displays.push_back(display);
        }
    }
    coregraphics::DisplayRegistry::setDisplays(displays);
    appkit::NSScreen::setScreens(screens_);
}

// Each layout restores what it found, so nested layouts must end in reverse order.
FakeDisplayLayout::~FakeDisplayLayout() {
    appkit::NSScreen::setScreens(previousScreens_);
    coregraphics::DisplayRegistry::setDisplays(previousDisplays_);
}

}  // namespace orvex::test
