#pragma once

#include <memory>
#include <set>
#include <vector>

#include "appkit/NSControl.h"

namespace appkit {

class NSMenu;
class NSTableColumn;
class NSTableViewDataSource;
class NSTableViewDelegate;

using NSIndexSet = std::set<long>;

// A table of rows and columns whose cells come from its data source. It keeps the selected rows,
// the row a person last clicked, and which rows are scrolled into view. A selection a person makes
// (a click, the arrow keys) is announced to the delegate; one the program makes is not.
class NSTableView : public NSControl {
public:
    NSTableView();
    explicit NSTableView(NSRect frame);

    // Held weakly, as the platform does.
    std::shared_ptr<NSTableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<NSTableViewDataSource>& dataSource) { dataSource_ = dataSource; }
    std::shared_ptr<NSTableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSTableViewDelegate>& delegate) { delegate_ = delegate; }
    // "dataSource" and "delegate" take objects that implement the table's protocols.
    bool setValue(const foundation::Value& value, const std::string& key) override;

    const std::vector<std::shared_ptr<NSTableColumn>>& tableColumns() const { return columns_; }
    void addTableColumn(std::shared_ptr<NSTableColumn> column);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    std::shared_ptr<NSMenu> menu() const { return menu_; }
    void setMenu(std::shared_ptr<NSMenu> menu) { menu_ = std::move(menu); }

    // Asks the data source for the row count again; selected rows beyond it are dropped.
    void reloadData();
    long numberOfRows() const { return rows_; }
    // The cell's object value from the data source; nil without a data source or outside the rows.
    foundation::Value objectValue(long column, long row);

    long selectedRow() const;  // the last selected row, -1 when none
    const NSIndexSet& selectedRowIndexes() const { return selection_; }
    // Rows outside the table are ignored.
    void selectRowIndexes(const NSIndexSet& rows, bool byExtendingSelection);
    void deselectAll();
    long clickedRow() const { return clickedRow_; }

    void scrollRowToVisible(long row);
    long firstVisibleRow() const { return firstVisibleRow_; }
    long numberOfVisibleRows() const;  // how many rows the frame shows at once

    // A person's gestures. A click selects the row alone; a click on the empty area (a row outside
    // the table, e.g. -1) clears the selection.
    void clickRow(long row);
    // Marks the row (or the empty area) as clicked and answers the context menu to show.
    std::shared_ptr<NSMenu> rightClickRow(long row);
    // The up and down arrows move the selection by one row; other keys go to the next responder.
    void keyDown(const NSEvent& event) override;

private:
    bool isRow(long row) const { return row >= 0 && row < rows_; }
    void changeSelectionAsPerson(const NSIndexSet& rows);
    void notifySelectionDidChange();

    std::weak_ptr<NSTableViewDataSource> dataSource_;
    std::weak_ptr<NSTableViewDelegate> delegate_;
    std::vector<std::shared_ptr<NSTableColumn>> columns_;
    std::shared_ptr<NSMenu> menu_;
    double rowHeight_ = 20;
    long rows_ = 0;
    NSIndexSet selection_;
    long lastSelected_ = -1;
    long clickedRow_ = -1;
    long firstVisibleRow_ = 0;
};

}  // namespace appkit
