#pragma once

#include <glib.h>

namespace scripting {

// Owns one reference to a GLib variant, for the bus code of this folder only.
class GVariantRef {
public:
    explicit GVariantRef(GVariant* v = nullptr) : v_(v) {}
    GVariantRef(const GVariantRef&) = delete;
    GVariantRef& operator=(const GVariantRef&) = delete;
    ~GVariantRef() {
        if (v_) g_variant_unref(v_);
    }
    GVariant* get() const { return v_; }

private:
    GVariant* v_;
};

}  // namespace scripting
