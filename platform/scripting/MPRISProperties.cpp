/*
 * Turns the loosely typed GVariant values a player publishes into the fixed fields of a snapshot.
 * Serialized bytes are first made into a dictionary and checked, then take the same path as a live
 * one: each known property is picked by key, and metadata goes through a second pass over its own
 * keys. At the leaves, small converters accept several wire types and answer with an absent value
 * when none fits. Nothing is kept between calls; the snapshot passed in is the only state changed.
 */
#include "scripting/MPRISProperties.h"

#include <gio/gio.h>

#include <cmath>
#include <cstring>

#include "scripting/GVariantRef.h"

namespace scripting {

namespace {

// The value inside any number of variant wrappings; a new reference.
GVariant* unwrapped(GVariant* v) {
    // Taking a reference first means the caller owns one reference to the result, whether or not
    // anything was unwrapped.
    g_variant_ref(v);
    // After eight layers a value that is still a variant is returned as it is; it matches no type
    // the converters accept and so reads as absent.
    for (int depth = 0; depth < 8 && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT); ++depth) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    return v;
}

}  // namespace

std::optional<std::string> MPRISProperties::text(GVariant* value) {
    GVariantRef v(unwrapped(value));
    // An object path counts as text too, since MPRIS gives track ids in that form.
    if (g_variant_is_of_type(v.get(), G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(v.get(), G_VARIANT_TYPE_OBJECT_PATH)) {
        return std::string(g_variant_get_string(v.get(), nullptr));
    }
    if (g_variant_is_of_type(v.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
        std::string joined;
        bool any = false;
        GVariantIter iter;
        g_variant_iter_init(&iter, v.get());
        const gchar* item = nullptr;
        while (g_variant_iter_next(&iter, "&s", &item)) {
            // Empty items add no separator: "A", "", "B" gives "A, B". A list with nothing but
            // empty items is absent, while a lone empty string stays a present, empty text.
            if (!*item) continue;
            if (any) joined += ", ";
            joined += item;
            any = true;
        }
        if (any) return joined;
    }
    return std::nullopt;
}

std::optional<long long> MPRISProperties::integer(GVariant* value) {
    GVariantRef v(unwrapped(value));
    const gchar* type = g_variant_get_type_string(v.get());
    // Only one-letter type strings reach the numeric cases; a container such as "as" becomes '\0'
    // and falls to the default.
    switch (type[0] == '\0' || type[1] != '\0' ? '\0' : type[0]) {
        case 'y':
            return g_variant_get_byte(v.get());
        case 'n':
            return g_variant_get_int16(v.get());
        case 'q':
            return g_variant_get_uint16(v.get());
        case 'i':
            return g_variant_get_int32(v.get());
        case 'u':
            return g_variant_get_uint32(v.get());
        case 'x':
            return g_variant_get_int64(v.get());
        case 't': {
            const guint64 u = g_variant_get_uint64(v.get());
            // Values above the signed range are clamped, not wrapped to a negative number.
            return u > static_cast<guint64>(INT64_MAX) ? INT64_MAX : static_cast<long long>(u);
        }
        case 'd': {
            const double d = g_variant_get_double(v.get());
            // Rejecting NaN, infinities and magnitudes from 9.0e18 keeps the cast below within
            // long long. A fraction is dropped: 3.9 gives 3.
            if (!std::isfinite(d) || std::fabs(d) >= 9.0e18) return std::nullopt;
            return static_cast<long long>(std::trunc(d));
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> MPRISProperties::number(GVariant* value) {
    GVariantRef v(unwrapped(value));
    // Doubles pass unchanged, NaN included, so range checks are left to the caller.
    if (g_variant_is_of_type(v.get(), G_VARIANT_TYPE_DOUBLE)) return g_variant_get_double(v.get());
    auto whole = integer(v.get());
    return whole ? std::optional<double>(static_cast<double>(*whole)) : std::nullopt;
}

MPRISPlayerSnapshot::Metadata MPRISProperties::metadata(GVariant* value) {
    MPRISPlayerSnapshot::Metadata m;
    GVariantRef v(unwrapped(value));
    if (!g_variant_is_of_type(v.get(), G_VARIANT_TYPE_VARDICT)) return m;
    // Each row ties a key to the field it fills, so another text key needs only another row.
    const std::pair<const char*, std::optional<std::string> MPRISPlayerSnapshot::Metadata::*> texts[] = {
        {"mpris:trackid", &MPRISPlayerSnapshot::Metadata::trackId},
        {"xesam:title", &MPRISPlayerSnapshot::Metadata::title},
        {"xesam:artist", &MPRISPlayerSnapshot::Metadata::artist},
        {"xesam:album", &MPRISPlayerSnapshot::Metadata::album},
        {"xesam:genre", &MPRISPlayerSnapshot::Metadata::genre},
        {"xesam:composer", &MPRISPlayerSnapshot::Metadata::composer},
        {"xesam:contentCreated", &MPRISPlayerSnapshot::Metadata::contentCreated},
        {"mpris:artUrl", &MPRISPlayerSnapshot::Metadata::artUrl},
    };
    const std::pair<const char*, std::optional<long long> MPRISPlayerSnapshot::Metadata::*> integers[] = {
        {"xesam:trackNumber", &MPRISPlayerSnapshot::Metadata::trackNumber},
        {"xesam:discNumber", &MPRISPlayerSnapshot::Metadata::discNumber},
        {"xesam:useCount", &MPRISPlayerSnapshot::Metadata::useCount},
        {"mpris:length", &MPRISPlayerSnapshot::Metadata::lengthMicroseconds},
    };
    GVariantIter iter;
    g_variant_iter_init(&iter, v.get());
    const gchar* key = nullptr;
    GVariant* item = nullptr;
    while (g_variant_iter_next(&iter, "{&sv}", &key, &item)) {
        // The "v" in the format hands over a new reference on each pass, while "&s" only borrows
        // the key from the dictionary.
        GVariantRef owned(item);
        for (const auto& [name, member] : texts) {
            if (std::strcmp(key, name) == 0) m.*member = text(item);
        }
        for (const auto& [name, member] : integers) {
            if (std::strcmp(key, name) == 0) m.*member = integer(item);
        }
        if (std::strcmp(key, "xesam:userRating") == 0) m.userRating = number(item);
    }
    return m;
}

// Expects an a{sv}, as the type is not checked here. Properties not in the dictionary keep their
// old value, but one present with an unusable type becomes absent.
void MPRISProperties::apply(GVariant* properties, MPRISPlayerSnapshot& snapshot) {
    GVariantIter iter;
    g_variant_iter_init(&iter, properties);
    const gchar* key = nullptr;
    GVariant* item = nullptr;
    while (g_variant_iter_next(&iter, "{&sv}", &key, &item)) {
        GVariantRef owned(item);
        if (std::strcmp(key, "PlaybackStatus") == 0) {
            snapshot.playbackStatus = text(item);
        } else if (std::strcmp(key, "Metadata") == 0) {
            // Replaces the metadata as a whole, so a field of the previous track cannot linger
            // when the new one lacks it.
            snapshot.metadata = metadata(item);
        } else if (std::strcmp(key, "Position") == 0) {
            snapshot.positionMicroseconds = integer(item);
        } else if (std::strcmp(key, "Rate") == 0) {
            auto rate = number(item);
            // NaN fails both comparisons and so also falls back to 1.0; a rate of 0 is kept.
            snapshot.rate = rate && *rate >= 0 && *rate < 1e6 ? *rate : 1.0;
        }
    }
}

bool MPRISProperties::applySerialized(const std::uint8_t* bytes, std::size_t size,
                                      MPRISPlayerSnapshot& snapshot) {
    GBytes* data = g_bytes_new(bytes, size);
    // Untrusted: GLib checks the serialized form as it reads it.
    GVariantRef properties(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_VARDICT, data, FALSE)));
    g_bytes_unref(data);
    // Checked before anything is applied, so a refusal leaves the snapshot untouched.
    if (!g_variant_is_normal_form(properties.get())) return false;
    apply(properties.get(), snapshot);
    return true;
}

}  // namespace scripting
