#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Lays out the plain text of an HTML document from its parse events, as the platform's HTML reader
// shows it: white space collapsed, a line break at the end of each block, list items behind a
// tab-bullet-tab (or tab-number-tab) marker, table cells separated by tabs, hidden elements left out.
class HTMLPlainTextWriter {
public:
    // What an element does to the layout; every element not named is Inline.
    enum class ElementRole : unsigned char {
        Inline,
        Hidden,
        Block,
        LineBreak,
        ListItem,
        UnorderedList,
        OrderedList,
        Preformatted,
        Cell
    };
    static ElementRole roleOf(std::string_view lowercaseName);

    void startElement(ElementRole role);
    void endElement(ElementRole role);
    void characters(std::string_view chunk);

    std::string take() { return std::move(text_); }

private:
    void endLine();
    void breakLine();
    void writeListMarker();

    std::string text_;
    bool atLineStart_ = true;
    bool pendingSpace_ = false;
    int hiddenDepth_ = 0;
    int preformattedDepth_ = 0;
    std::vector<int> lists_;  // 0 for a bulleted list, else the next number
};

}  // namespace foundation
