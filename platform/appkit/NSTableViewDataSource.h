#pragma once

#include <memory>

#include "foundation/Value.h"

namespace appkit {

class NSTableColumn;
class NSTableView;

// What a table view asks its data source: the row count and each cell's object value.
class NSTableViewDataSource {
public:
    virtual ~NSTableViewDataSource() = default;
    virtual long numberOfRowsInTableView(NSTableView& tableView) = 0;
    // tableView:objectValueForTableColumn:row:
    virtual foundation::Value tableView(NSTableView& tableView, const std::shared_ptr<NSTableColumn>& column,
                                        long row) = 0;
};

}  // namespace appkit
