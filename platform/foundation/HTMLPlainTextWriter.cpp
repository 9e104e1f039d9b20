/*
 * Builds the text in one forward pass, with element starts, element ends and characters arriving
 * in document order. Instead of going back to trim, it remembers whether the line is still empty
 * and whether a space is owed, and writes that space only once a visible character follows. Depth
 * counters for hidden and preformatted elements and a stack of open lists carry the nesting, so
 * starts and ends should be reported in pairs. take() moves the text out at the end.
 */
#include "foundation/HTMLPlainTextWriter.h"

#include <array>
#include <unordered_map>

namespace foundation {

namespace {

// Indexed by byte value. A no-break space is not in the table, so it is kept as text and does not
// collapse.
constexpr std::array<bool, 256> kHTMLSpaces = [] {
    std::array<bool, 256> spaces{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\f'}) spaces[c] = true;
    return spaces;
}();

}  // namespace

// The lookup is exact, so the name must already be lowercase. The keys are views of string
// literals, which live as long as the map.
HTMLPlainTextWriter::ElementRole HTMLPlainTextWriter::roleOf(std::string_view name) {
    // Never destroyed: a feed may still be read on a global queue while the process exits.
    static const auto* roles = [] {
        auto* map = new std::unordered_map<std::string_view, ElementRole>();
        for (const char* n : {"head", "script", "style", "title", "template", "noscript"})
            (*map)[n] = ElementRole::Hidden;
        for (const char* n :
             {"address",    "article", "aside",  "blockquote", "caption", "center", "dd",
              "details",    "dialog",  "dir",    "div",        "dl",      "dt",     "fieldset",
              "figcaption", "figure",  "footer", "form",       "h1",      "h2",     "h3",
              "h4",         "h5",      "h6",     "header",     "hgroup",  "hr",     "main",
              "menu",       "nav",     "p",      "section",    "summary", "table",  "tr"})
            (*map)[n] = ElementRole::Block;
        (*map)["br"] = ElementRole::LineBreak;
        (*map)["li"] = ElementRole::ListItem;
        (*map)["ul"] = ElementRole::UnorderedList;
        (*map)["ol"] = ElementRole::OrderedList;
        (*map)["pre"] = ElementRole::Preformatted;
        (*map)["td"] = ElementRole::Cell;
        (*map)["th"] = ElementRole::Cell;
        return map;
    }();
    auto it = roles->find(name);
    return it == roles->end() ? ElementRole::Inline : it->second;
}

void HTMLPlainTextWriter::startElement(ElementRole role) {
    // Counted before the check so that a hidden element's own start is suppressed too. Nested
    // hidden elements add up, and output resumes when the outermost one ends.
    if (role == ElementRole::Hidden) ++hiddenDepth_;
    if (hiddenDepth_ > 0) return;
    switch (role) {
        case ElementRole::Block:
            endLine();
            break;
        case ElementRole::LineBreak:
            breakLine();
            break;
        case ElementRole::UnorderedList:
            endLine();
            // Zero marks a bulleted list; a numbered one starts at 1 and its entry counts up.
            // Lists inside hidden elements are not pushed, and their ends return early as well,
            // which keeps the stack balanced.
            lists_.push_back(0);
            break;
        case ElementRole::OrderedList:
            endLine();
            lists_.push_back(1);
            break;
        case ElementRole::ListItem:
            endLine();
            writeListMarker();
            break;
        case ElementRole::Preformatted:
            endLine();
            ++preformattedDepth_;
            break;
        case ElementRole::Cell:
            // The tab separates cells rather than introducing them, so a cell at the start of a
            // line gets none.
            if (!atLineStart_) text_ += '\t';
            pendingSpace_ = false;
            break;
        case ElementRole::Inline:
        case ElementRole::Hidden:
            break;
    }
}

void HTMLPlainTextWriter::endElement(ElementRole role) {
    if (role == ElementRole::Hidden) {
        if (hiddenDepth_ > 0) --hiddenDepth_;
        return;
    }
    if (hiddenDepth_ > 0) return;
    switch (role) {
        case ElementRole::UnorderedList:
        case ElementRole::OrderedList:
            if (!lists_.empty()) lists_.pop_back();
            endLine();
            break;
        case ElementRole::Preformatted:
            if (preformattedDepth_ > 0) --preformattedDepth_;
            endLine();
            break;
        case ElementRole::Block:
        case ElementRole::ListItem:
            endLine();
            break;
        default:
            break;
    }
}

void HTMLPlainTextWriter::characters(std::string_view chunk) {
    if (hiddenDepth_ > 0 || chunk.empty()) return;
    if (preformattedDepth_ > 0) {
        text_ += chunk;
        // Preformatted text keeps its own line breaks, so the line state comes from its last byte;
        // a block ending right after a newline then adds no second one.
        atLineStart_ = text_.back() == '\n';
        pendingSpace_ = false;
        return;
    }
    // Runs of white space become one space, and none at the start of a line. Written straight into
    // the text's buffer, which the chunk and one space always fit.
    const std::size_t oldSize = text_.size();
    // Each space written stands for at least one white-space byte of this chunk, except one owed
    // from an earlier chunk, hence the extra byte. The surplus is cut off after the loop.
    text_.resize(oldSize + chunk.size() + 1);
    char* out = text_.data() + oldSize;
    bool pendingSpace = pendingSpace_;
    bool atLineStart = atLineStart_;
    for (const char c : chunk) {
        if (kHTMLSpaces[static_cast<unsigned char>(c)]) {
            pendingSpace = true;
            continue;
        }
        // At the start of a line, "  Hi \n there " becomes "Hi there" and leaves a space owed. The
        // next chunk's first visible character writes it, while a line end drops it.
        if (pendingSpace && !atLineStart) *out++ = ' ';
        pendingSpace = false;
        atLineStart = false;
        *out++ = c;
    }
    text_.resize(static_cast<std::size_t>(out - text_.data()));
    pendingSpace_ = pendingSpace;
    atLineStart_ = atLineStart;
}

// A block boundary: ends the current line unless it is already empty.
void HTMLPlainTextWriter::endLine() {
    if (!atLineStart_) text_ += '\n';
    atLineStart_ = true;
    pendingSpace_ = false;
}

// Unlike endLine(), adds a newline even on an empty line, so two in a row leave a blank line.
void HTMLPlainTextWriter::breakLine() {
    text_ += '\n';
    atLineStart_ = true;
    pendingSpace_ = false;
}

void HTMLPlainTextWriter::writeListMarker() {
    if (lists_.empty() || lists_.back() == 0) {
        text_ += "\t\u2022\t";
    } else {
        // The first item of a numbered list gets tab, "1.", tab, and leaves 2 for the next. An
        // inner list has its own entry, so the outer count goes on after it.
        text_ += '\t' + std::to_string(lists_.back()++) + ".\t";
    }
    // atLineStart_ stays true after the marker, so white space opening the item is dropped and a
    // paragraph inside it begins on the marker's line.
    pendingSpace_ = false;
}

}  // namespace foundation
