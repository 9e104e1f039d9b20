/*
 * Builds descriptors and renders them as readable text. A descriptor carries a type code with raw
 * bytes or, for an Apple event, a class, an identifier and a map of parameters that are
 * descriptors themselves. The factories share one construction path, and the text of an event is
 * made by recursion through its parameters.
 */
#include "foundation/NSAppleEventDescriptor.h"

#include <cstdio>

namespace foundation {

std::string fourCharCodeText(FourCharCode code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((code >> shift) & 0xFF);
        // One unprintable byte turns the whole code into hexadecimal, so 0x6B505301 gives
        // 0x6B505301 and not three letters. Where char is signed, bytes from 0x80 up are negative
        // and fail the first test.
        if (c < 0x20 || c > 0x7E) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "0x%08X", code);
            return buffer;
        }
        text += c;
    }
    return "'" + text + "'";
}

NSAppleEventDescriptor::NSAppleEventDescriptor(FourCharCode descriptorType, Value::Bytes data)
    : descriptorType_(descriptorType), data_(std::move(data)) {}

std::shared_ptr<NSAppleEventDescriptor> NSAppleEventDescriptor::descriptorWithDescriptorType(
    FourCharCode descriptorType, Value::Bytes data) {
    return std::make_shared<NSAppleEventDescriptor>(descriptorType, std::move(data));
}

std::shared_ptr<NSAppleEventDescriptor> NSAppleEventDescriptor::descriptorWithTypeCode(FourCharCode code) {
    // Most significant byte first, whatever the machine's byte order; typeCodeValue() reads them
    // back the same way.
    Value::Bytes bytes{static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>(code >> 16),
                       static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    return descriptorWithDescriptorType(typeType, std::move(bytes));
}

std::shared_ptr<NSAppleEventDescriptor> NSAppleEventDescriptor::appleEventWithEventClass(
    FourCharCode eventClass, FourCharCode eventID) {
    auto event = descriptorWithDescriptorType(typeAppleEvent, {});
    event->eventClass_ = eventClass;
    event->eventID_ = eventID;
    return event;
}

FourCharCode NSAppleEventDescriptor::typeCodeValue() const {
    // The size test keeps the four reads below in bounds.
    if (descriptorType_ != typeType || data_.size() != 4) return 0;
    return (FourCharCode{data_[0]} << 24) | (FourCharCode{data_[1]} << 16) | (FourCharCode{data_[2]} << 8) |
           FourCharCode{data_[3]};
}

void NSAppleEventDescriptor::setParamDescriptor(std::shared_ptr<NSAppleEventDescriptor> descriptor,
                                                FourCharCode keyword) {
    // A null descriptor leaves the current entry in place, so the map holds no null and
    // description() can dereference each parameter.
    if (descriptor) parameters_[keyword] = std::move(descriptor);
}

std::shared_ptr<NSAppleEventDescriptor> NSAppleEventDescriptor::paramDescriptorForKeyword(
    FourCharCode keyword) const {
    auto it = parameters_.find(keyword);
    return it == parameters_.end() ? nullptr : it->second;
}

std::string NSAppleEventDescriptor::description() const {
    if (descriptorType_ == typeAppleEvent) {
        std::string text = "<NSAppleEventDescriptor: " + fourCharCodeText(eventClass_) + "\\" +
                           fourCharCodeText(eventID_) + "{";
        bool first = true;
        // The map is ordered by numeric code, so the text does not depend on insertion order:
        // '----' (0x2D2D2D2D) precedes codes that start with a letter.
        for (const auto& [keyword, parameter] : parameters_) {
            if (!first) text += ", ";
            first = false;
            text += fourCharCodeText(keyword) + ":" + parameter->description();
        }
        return text + "}>";
    }
    if (descriptorType_ == typeType) return fourCharCodeText(typeCodeValue());
    return "<NSAppleEventDescriptor: " + fourCharCodeText(descriptorType_) + " (" +
           std::to_string(data_.size()) + " bytes)>";
}

}  // namespace foundation
