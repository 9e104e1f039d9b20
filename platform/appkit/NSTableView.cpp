/*
 * Tracks the rows, selection and scroll position of a table whose contents come from a data
 * source. reloadData() caches the row count, which the other methods use to check rows, so it must
 * run after the source's rows change. Clicks and arrow keys go through changeSelectionAsPerson,
 * which scrolls and tells the delegate; selectRowIndexes and deselectAll change the selection
 * silently. Cell values are fetched from the source on request and not kept.
 */
#include "appkit/NSTableView.h"

#include <algorithm>
#include <cmath>

#include "appkit/NSEvent.h"
#include "appkit/NSMenu.h"
#include "appkit/NSTableColumn.h"
#include "appkit/NSTableViewDataSource.h"
#include "appkit/NSTableViewDelegate.h"

namespace appkit {

NSTableView::NSTableView() = default;
NSTableView::NSTableView(NSRect frame) : NSControl(frame) {}

bool NSTableView::setValue(const foundation::Value& value, const std::string& key) {
    auto object = value.object();
    if (key == "dataSource") {
        auto source = std::dynamic_pointer_cast<NSTableViewDataSource>(object);
        // A null object or one of the wrong type is refused, and the present source stays.
        if (!source) return false;
        setDataSource(source);
        return true;
    }
    if (key == "delegate") {
        auto delegate = std::dynamic_pointer_cast<NSTableViewDelegate>(object);
        if (!delegate) return false;
        setDelegate(delegate);
        return true;
    }
    return NSControl::setValue(value, key);
}

void NSTableView::addTableColumn(std::shared_ptr<NSTableColumn> column) {
    if (column) columns_.push_back(std::move(column));
}

void NSTableView::setRowHeight(double height) {
    // numberOfVisibleRows() divides by the row height, so zero, negative and non-finite values are
    // ignored.
    if (std::isfinite(height) && height > 0) rowHeight_ = height;
}

void NSTableView::reloadData() {
    auto source = dataSource();
    rows_ = source ? std::max(0L, source->numberOfRowsInTableView(*this)) : 0;
    std::erase_if(selection_, [this](long row) { return !isRow(row); });
    // If the last selected row is gone, the highest remaining one replaces it: with 1, 4 and 8
    // selected and 5 rows left, it becomes 4.
    if (!selection_.count(lastSelected_)) lastSelected_ = selection_.empty() ? -1 : *selection_.rbegin();
    if (clickedRow_ >= rows_) clickedRow_ = -1;
    // Keeps the last page filled: first row 40 with 12 rows left and 5 visible becomes 7. The
    // inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    firstVisibleRow_ = std::clamp(firstVisibleRow_, 0L, std::max(0L, rows_ - numberOfVisibleRows()));
}

foundation::Value NSTableView::objectValue(long column, long row) {
    auto source = dataSource();
    if (!source || !isRow(row)) return {};
    std::shared_ptr<NSTableColumn> tableColumn;
    if (column >= 0 && column < static_cast<long>(columns_.size())) {
        tableColumn = columns_[static_cast<std::size_t>(column)];
    }
    return source->tableView(*this, tableColumn, row);
}

long NSTableView::selectedRow() const {
    return lastSelected_;
}

void NSTableView::selectRowIndexes(const NSIndexSet& rows, bool byExtendingSelection) {
    if (!byExtendingSelection) selection_.clear();
    for (long row : rows) {
        if (!isRow(row)) continue;
        selection_.insert(row);
        lastSelected_ = row;
    }
    // Needed when no given row was valid: the old last row may have been cleared above.
    if (!selection_.count(lastSelected_)) lastSelected_ = selection_.empty() ? -1 : *selection_.rbegin();
}

void NSTableView::deselectAll() {
    selection_.clear();
    lastSelected_ = -1;
}

void NSTableView::scrollRowToVisible(long row) {
    if (!isRow(row)) return;
    long visible = numberOfVisibleRows();
    if (row < firstVisibleRow_) firstVisibleRow_ = row;
    // Scrolls just far enough to make the row the bottom one: row 17 with 5 visible gives first
    // row 13.
    if (row >= firstVisibleRow_ + visible) firstVisibleRow_ = row - visible + 1;
}

long NSTableView::numberOfVisibleRows() const {
    // Counts whole rows, so height 95 with rows of 20 gives 4. At least 1 is reported, even for a
    // view shorter than a row.
    return std::max(1L, static_cast<long>(std::floor(frame().size.height / rowHeight_)));
}

void NSTableView::changeSelectionAsPerson(const NSIndexSet& rows) {
    // Choosing the same rows again neither scrolls nor notifies the delegate.
    if (rows == selection_) return;
    selection_.clear();
    lastSelected_ = -1;
    selectRowIndexes(rows, false);
    if (lastSelected_ >= 0) scrollRowToVisible(lastSelected_);
    notifySelectionDidChange();
}

void NSTableView::notifySelectionDidChange() {
    auto delegate = this->delegate();
    if (!delegate) return;
    delegate->tableViewSelectionDidChange(foundation::Value(foundation::Value::Dictionary{
        {"name", foundation::Value("NSTableViewSelectionDidChangeNotification")},
        {"object", foundation::Value(sender())}}));
}

void NSTableView::clickRow(long row) {
    if (!isEnabled() || isHidden()) return;
    clickedRow_ = isRow(row) ? row : -1;
    // A click outside the rows clears the selection.
    changeSelectionAsPerson(isRow(row) ? NSIndexSet{row} : NSIndexSet{});
}

std::shared_ptr<NSMenu> NSTableView::rightClickRow(long row) {
    if (!isEnabled() || isHidden()) return nullptr;
    // Records the row for the menu's actions but leaves the selection alone.
    clickedRow_ = isRow(row) ? row : -1;
    return menu_;
}

void NSTableView::keyDown(const NSEvent& event) {
    const std::uint16_t key = event.keyCode();
    if (key != kVK_UpArrow && key != kVK_DownArrow) {
        NSControl::keyDown(event);
        return;
    }
    if (!isEnabled() || rows_ == 0) return;
    long row = selectedRow();
    // With nothing selected, Down starts at the first row and Up at the last.
    if (row < 0) {
        row = key == kVK_DownArrow ? 0 : rows_ - 1;
    } else {
        // Stops at the ends instead of wrapping around.
        row = std::clamp(row + (key == kVK_DownArrow ? 1 : -1), 0L, rows_ - 1);
    }
    changeSelectionAsPerson(NSIndexSet{row});
}

}  // namespace appkit
