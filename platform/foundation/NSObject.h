#pragma once

#include <memory>
#include <string>

namespace foundation {

// Base of every reference object a Value can hold (images, tracks, views...).
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    virtual ~NSObject() = default;
    // The "%@" text of the object.
    virtual std::string description() const;
};

}  // namespace foundation
