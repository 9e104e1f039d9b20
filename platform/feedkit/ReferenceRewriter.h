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

    // Whether character data with references in it is read here: libxml2 takes each reference (an
    // escaped HTML tag is two of them) as a step of its own. A run of character data inside the
    // document's elements that holds a reference, or a "<" that starts no markup, is taken out whole,
    // its references read, and replaced by a processing instruction with this target and the run's
    // number. A run that libxml2 would find fault with is left in place, and so is every run of a
    // document with a document type declaration. The reader puts the texts back into the parsed tree,
    // and reads the document again without this when the parse found a fault or a run outside the
    // root element.
    enum class CharacterData { Keep, Lift };

    // CDATA sections are taken out of the text as well, each replaced by a processing instruction
    // with this target and the section's number; the reader puts them back into the parsed tree.
    static constexpr std::string_view kCDATAMarker = "<?orvex-cdata";
    static constexpr std::string_view kTextMarker = "<?orvex-text";

    struct Rewritten {
        std::optional<std::string> text;         // absent when nothing needed mending or lifting
        std::vector<std::string_view> sections;  // the lifted CDATA texts, views into the document
        std::vector<std::string> texts;          // the lifted runs of character data, as read
    };
    // The document (UTF-8, or any encoding that writes ASCII as ASCII) with its references mended.
    static Rewritten rewritten(std::string_view document, Predefined predefined,
                               CharacterData characterData = CharacterData::Keep);
};

}  // namespace feedkit
