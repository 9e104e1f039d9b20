/*
 * Stores the identifier, header title and width of a new column.
 */
#include "appkit/NSTableColumn.h"

namespace appkit {

NSTableColumn::NSTableColumn(std::string identifier, std::string title, double width)
    : identifier_(std::move(identifier)), title_(std::move(title)), width_(width) {}

}  // namespace appkit
