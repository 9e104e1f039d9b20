/*
 * Drives a table view with clicks, arrow keys, scrolling and reloads, and checks the selection and
 * the visible rows that follow. One object serves as data source and delegate: the table reads its
 * rows from it and tells it of selection changes. A recorder placed next in the responder chain
 * catches the keys the table does not use. A change to the names reaches the table through
 * reloadData.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/NSEvent.h"
#include "appkit/NSMenu.h"
#include "appkit/NSResponder.h"
#include "appkit/NSTableView.h"
#include "appkit/NSTableViewDataSource.h"
#include "appkit/NSTableViewDelegate.h"
#include "support/KeyEvents.h"

using namespace appkit;

namespace {

struct Rows : NSTableViewDataSource, NSTableViewDelegate {
    std::vector<std::string> names;
    int changes = 0;
    long numberOfRowsInTableView(NSTableView&) override { return static_cast<long>(names.size()); }
    // at() throws for a row outside the names, so a table that asks for a row that is gone fails
    // the test instead of reading stray memory.
    foundation::Value tableView(NSTableView&, const std::shared_ptr<NSTableColumn>&, long row) override {
        return foundation::Value(names.at(static_cast<std::size_t>(row)));
    }
    void tableViewSelectionDidChange(const foundation::Value& notification) override {
        ++changes;
        EXPECT_EQ(notification["name"].string(), "NSTableViewSelectionDidChangeNotification");
    }
};

struct KeyRecorder : NSResponder {
    std::vector<unsigned short> keys;
    void keyDown(const NSEvent& event) override { keys.push_back(event.keyCode()); }
};

class NSTableViewTest : public ::testing::Test {
protected:
    // The data source has to be set before reloadData, which is when the table learns of the eight
    // rows.
    void SetUp() override {
        rows->names = {"a", "b", "c", "d", "e", "f", "g", "h"};
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->setNextResponder(next);
        table->reloadData();
    }
    std::shared_ptr<NSTableView> table =
        std::make_shared<NSTableView>(NSMakeRect(0, 0, 200, 100));  // 5 rows shown
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<KeyRecorder> next = std::make_shared<KeyRecorder>();
};

TEST_F(NSTableViewTest, TellsTheDelegateOfAPersonsSelectionOnlyWhenItChanges) {
    table->clickRow(2);
    table->clickRow(2);
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_EQ(rows->changes, 1);
    table->selectRowIndexes({4}, false);  // the program's own selection is not announced
    EXPECT_EQ(table->selectedRow(), 4);
    EXPECT_EQ(rows->changes, 1);
    // Clearing the selection is a change as well, so the count goes from 1 to 2.
    table->clickRow(-1);  // the empty area
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(table->clickedRow(), -1);
    EXPECT_EQ(rows->changes, 2);
}

TEST_F(NSTableViewTest, ArrowsMoveTheSelectionWithinTheRowsAndOtherKeysGoToTheNextResponder) {
    struct Case {
        long from;
        unsigned short key;
        long to;
    };
    // With nothing selected, Down starts at the first row and Up at the last, 7. At either end the
    // selection stays put: 7 stays 7 and 0 stays 0, without wrapping.
    for (const Case& c : {Case{-1, kVK_DownArrow, 0}, Case{-1, kVK_UpArrow, 7}, Case{3, kVK_DownArrow, 4},
                          Case{3, kVK_UpArrow, 2}, Case{7, kVK_DownArrow, 7}, Case{0, kVK_UpArrow, 0}}) {
        // Clears what the case before left, so that a start of -1 really means no selection.
        table->deselectAll();
        if (c.from >= 0) table->selectRowIndexes({c.from}, false);
        table->keyDown(*orvex::test::keyPress(c.key));
        EXPECT_EQ(table->selectedRow(), c.to) << c.from << " key " << c.key;
    }
    table->keyDown(*orvex::test::keyPress(kVK_Delete));
    table->keyDown(*orvex::test::keyPress(kVK_ForwardDelete));
    EXPECT_EQ(next->keys, (std::vector<unsigned short>{kVK_Delete, kVK_ForwardDelete}));
}

TEST_F(NSTableViewTest, KeepsTheSelectedRowInViewAndDropsRowsThatAreGone) {
    table->clickRow(7);
    // Five rows fit, so showing row 7 at the bottom puts row 3 at the top: 7 - 5 + 1 = 3.
    EXPECT_EQ(table->firstVisibleRow(), 3);
    table->scrollRowToVisible(1);
    EXPECT_EQ(table->firstVisibleRow(), 1);
    // Both selected rows lie beyond the three names left below, so the reload drops them. Three
    // rows fit in the view, so it also scrolls back to row 0.
    table->selectRowIndexes({6, 7}, false);
    rows->names.resize(3);
    table->reloadData();
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(table->firstVisibleRow(), 0);
    EXPECT_EQ(table->objectValue(0, 2).string(), "c");
    // Row 3 is just past the end. The table answers nil by itself; asking the data source would
    // throw.
    EXPECT_TRUE(table->objectValue(0, 3).isNil());
}

TEST_F(NSTableViewTest, ARightClickMarksTheClickedRowAndOffersTheMenu) {
    auto menu = std::make_shared<NSMenu>("Files Menu");
    table->setMenu(menu);
    table->clickRow(1);
    EXPECT_EQ(table->rightClickRow(5), menu);
    EXPECT_EQ(table->clickedRow(), 5);
    EXPECT_EQ(table->selectedRow(), 1);  // a right click leaves the selection alone
    // Row 40 is beyond the eight rows, so it counts as a click on no row and replaces the 5 from
    // before.
    table->rightClickRow(40);
    EXPECT_EQ(table->clickedRow(), -1);
}

}  // namespace
