/*
 * Writes each separator before an item, except the first; without data lines the text ends with
 * the newLine after the headers.
 */
#include "Kq/Classes/CSV.h"

#include "Kq/Classes/KqShorthands+CSV.h"

namespace kq {

std::string CSV::buildCSV(const std::vector<std::string>& headers, const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (i > 0) text += ',';
        text += csvEscaped(headers[i]);
    }
    text += newLine();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += newLine();
        text += lines[i];
    }
    return text;
}

}  // namespace kq
