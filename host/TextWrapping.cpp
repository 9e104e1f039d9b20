#include "TextWrapping.h"

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t nextBoundary(std::string_view text, std::size_t at) {
    std::size_t next = at + 1;
    while (next < text.size() && isContinuationByte(text[next])) ++next;
    return next;
}

// The longest prefix that fits, in bytes, on a character boundary; at least one character.
std::size_t fittingPrefix(std::string_view text, double width,
                          const std::function<double(std::string_view)>& measure) {
    const std::size_t first = nextBoundary(text, 0);
    std::size_t low = first, high = text.size();  // low fits (or is the one forced character)
    while (low < high) {
        std::size_t middle = low + (high - low + 1) / 2;
        while (middle > low && middle < text.size() && isContinuationByte(text[middle])) --middle;
        if (middle == low) middle = nextBoundary(text, low);
        if (measure(text.substr(0, middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
            while (high > low && high < text.size() && isContinuationByte(text[high])) --high;
        }
    }
    return low;
}

void wrapParagraph(std::string_view rest, double width,
                   const std::function<double(std::string_view)>& measure, std::vector<std::string>& lines) {
    const std::size_t before = lines.size();
    while (!rest.empty() && measure(rest) > width) {
        const std::size_t fits = fittingPrefix(rest, width, measure);
        std::size_t cut = fits < rest.size() && rest[fits] == ' ' ? fits : rest.rfind(' ', fits);
        if (cut == std::string_view::npos || cut == 0) cut = fits;
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    if (!rest.empty() || lines.size() == before) lines.emplace_back(rest);
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, double width,
                                  const std::function<double(std::string_view)>& measure) {
    std::vector<std::string> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        wrapParagraph(text.substr(0, end), width, measure, lines);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}
