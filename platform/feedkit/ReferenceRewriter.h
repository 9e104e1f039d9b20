#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace feedkit {

// Mends the ampersands of a feed written as if it were HTML, before the XML parser sees it: an HTML
// named character reference that the document does not declare becomes the numeric references of
// its characters, and an "&" that starts no reference at all (a stray one, or an unknown name in a
// document without an internal DTD subset) becomes "&amp;", so it reads as the text it is; so does
// a "<" that starts no markup ("a < b"). Comments,
// CDATA sections, processing instructions and the document type declaration are left alone, and so
// are the five names XML predefines and every name of a document that has an internal subset (whose
// entity declarations are refused later, not rewritten away).
class ReferenceRewriter {
public:
    // What becomes of the five predefined names: kept, or written as numeric references (which
    // libxml2's recovery mode still reads after an error, where it drops references to names).
    enum class Predefined { Keep, AsNumbers };

    // CDATA sections are taken out of the text as well, each replaced by a processing instruction
    // with this target and the section's number; restoreCDATA puts them back into the parsed tree.
    static constexpr std::string_view kCDATAMarker = "<?orvex-cdata";

    struct Rewritten {
        std::optional<std::string> text;         // absent when nothing needed mending or lifting
        std::vector<std::string_view> sections;  // the lifted CDATA texts, views into the document
    };
    // The document (UTF-8, or any encoding that writes ASCII as ASCII) with its references mended.
    static Rewritten rewritten(std::string_view document, Predefined predefined);
};

}  // namespace feedkit
