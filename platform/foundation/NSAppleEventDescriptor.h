#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

// A four-character code as scripting interfaces use them: "kPSP" is 0x6B505350.
using FourCharCode = std::uint32_t;
constexpr FourCharCode fourCharCode(const char (&code)[5]) {
    return (static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<FourCharCode>(static_cast<unsigned char>(code[3]));
}
// "'kPSP'" for printable codes, the hexadecimal number otherwise.
std::string fourCharCodeText(FourCharCode code);

inline constexpr FourCharCode typeType = fourCharCode("type");
inline constexpr FourCharCode typeAppleEvent = fourCharCode("aevt");
inline constexpr FourCharCode keyDirectObject = fourCharCode("----");
inline constexpr FourCharCode kAECoreSuite = fourCharCode("core");
inline constexpr FourCharCode kAEGetData = fourCharCode("getd");

// A scripting descriptor: a type code with its bytes, or an Apple event (class, identifier and
// parameters keyed by four-character codes). Scripting replies that are not decoded into objects arrive
// as descriptors.
class NSAppleEventDescriptor : public NSObject {
public:
    NSAppleEventDescriptor(FourCharCode descriptorType, Value::Bytes data);

    static std::shared_ptr<NSAppleEventDescriptor> descriptorWithDescriptorType(FourCharCode descriptorType,
                                                                                Value::Bytes data);
    // A descriptor of type 'type' holding one code.
    static std::shared_ptr<NSAppleEventDescriptor> descriptorWithTypeCode(FourCharCode code);
    static std::shared_ptr<NSAppleEventDescriptor> appleEventWithEventClass(FourCharCode eventClass,
                                                                            FourCharCode eventID);

    FourCharCode descriptorType() const { return descriptorType_; }
    const Value::Bytes& data() const { return data_; }
    // The code held by a 'type' descriptor; 0 for any other.
    FourCharCode typeCodeValue() const;
    FourCharCode eventClass() const { return eventClass_; }
    FourCharCode eventID() const { return eventID_; }

    void setParamDescriptor(std::shared_ptr<NSAppleEventDescriptor> descriptor, FourCharCode keyword);
    std::shared_ptr<NSAppleEventDescriptor> paramDescriptorForKeyword(FourCharCode keyword) const;

    std::string description() const override;

private:
    FourCharCode descriptorType_;
    Value::Bytes data_;
    FourCharCode eventClass_ = 0, eventID_ = 0;
    std::map<FourCharCode, std::shared_ptr<NSAppleEventDescriptor>> parameters_;
};

}  // namespace foundation
