#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// libxml2's HTML parser run over a UTF-8 document, its events handed on in order: implied elements,
// elements it closes on its own and its repairs of broken markup included, errors silent.
class LibXMLHTMLReader {
public:
    class Events {
    public:
        virtual ~Events() = default;
        virtual void startElement(std::string_view lowercaseName) = 0;
        virtual void endElement(std::string_view lowercaseName) = 0;
        virtual void characters(std::string_view chunk) = 0;
    };

    // False when the parser could not run at all (no memory, a document beyond its size limit).
    static bool read(std::string_view document, Events& events);

    // The plain text of an HTML body (markup as an article's description carries it) laid out by
    // HTMLPlainTextWriter; none when the parser could not run.
    static std::optional<std::string> plainTextOfBody(std::string_view body);
};

}  // namespace foundation
