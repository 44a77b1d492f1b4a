/*
 * Exercises the Grid table model and its record Binding. Column 0 holds the row numbers and the
 * data columns follow, so a row's data is columns 1 to n while the row count stays fixed. Insert,
 * delete, copy and paste move contents between rows, and paste asks through a callback or a
 * Prompts object before it overwrites a row in use. The sample grid has four rows and five data
 * columns, with column 4 hidden. fill writes "r.c" into each data cell, so rowOf(r) shows where
 * content landed.
 */
#include "core/common/grid.hpp"
#include "core/common/grid_binding.hpp"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

using namespace velmoran;
using grid::CellPos;
using grid::Column;
using grid::Grid;
using grid::Kind;
using Paste = Grid::PasteResult;

namespace {

// N | Enable | Topic | Access (list) | Secret (hidden text) | Mnemonic
Grid sample(int rows = 4) {
    // Column 0 is the read-only row-number column; after it come check box, editable list, a list
    // with two items, hidden text and plain text, in that order.
    return Grid({Column(Kind::ReadOnly), Column(Kind::CheckBox), Column(Kind::EditableList),
                 Column(Kind::List).withItems({"Read", "Write"}), Column().asHidden(), Column()},
                rows);
}

// Row r filled with recognisable texts: "r.c" in every data column.
void fill(Grid &g) {
    // columns() counts column 0 as well, so c runs over the five data columns only.
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c < g.columns(); ++c)
            g.setCell(r, c, std::to_string(r) + "." + std::to_string(c));
}

std::vector<std::string> rowOf(int r) {
    return {std::to_string(r) + ".1", std::to_string(r) + ".2", std::to_string(r) + ".3",
            std::to_string(r) + ".4", std::to_string(r) + ".5"};
}

// One empty string per data column: the content of a blank row.
const std::vector<std::string> kBlank(5);

} // namespace

TEST(Grid, NewRowsAreBlankAndNumbered) {
    Grid g = sample(3);
    EXPECT_EQ(g.dataColumns(), 5);
    EXPECT_EQ(g.cell(3, 0), "3");
    EXPECT_EQ(g.rowData(2), kBlank);
    fill(g);
    // Growing the table keeps existing rows and adds rows that are blank and numbered.
    g.setRows(5);
    EXPECT_EQ(g.rowData(3), rowOf(3));
    EXPECT_EQ(g.cell(5, 0), "5");
    EXPECT_EQ(g.rowData(5), kBlank);
    // Outside the grid reads empty and writes nothing.
    g.setCell(6, 1, "x");
    // Column 6 is past the fifth data column, so this write is dropped too; row 0 is the header
    // row and reads empty.
    g.setCell(1, 6, "x");
    EXPECT_EQ(g.cell(6, 1), "");
    EXPECT_EQ(g.cell(0, 1), "");
}

TEST(Grid, InsertRow) {
    struct Case {
        const char *name;
        int at;
        bool enable;
        std::vector<std::vector<std::string>> expected; // rows 1..4
    };
    // A new row asked to be enabled gets "Y" in the check box column and blanks elsewhere.
    std::vector<std::string> enabledBlank = {"Y", "", "", "", ""};
    const Case cases[] = {
        {"first row, last row's content dropped", 1, false, {kBlank, rowOf(1), rowOf(2), rowOf(3)}},
        {"middle row with Enable column", 2, true, {rowOf(1), enabledBlank, rowOf(2), rowOf(3)}},
        {"last row only blanks it", 4, false, {rowOf(1), rowOf(2), rowOf(3), kBlank}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = sample();
        fill(g);
        // Inserting keeps the row count at 4: rows from at downwards shift by one and row 4's
        // content falls off, so inserting at row 4 only blanks it.
        ASSERT_TRUE(g.insertRow(c.at, c.enable));
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(g.rowData(r), c.expected[std::size_t(r - 1)]) << "row " << r;
            EXPECT_EQ(g.cell(r, 0), std::to_string(r)) << "row numbers never move";
        }
    }
}

TEST(Grid, DeleteRow) {
    struct Case {
        const char *name;
        int at;
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {"first row", 1, {rowOf(2), rowOf(3), rowOf(4), kBlank}},
        {"middle row", 3, {rowOf(1), rowOf(2), rowOf(4), kBlank}},
        {"last row only blanks it", 4, {rowOf(1), rowOf(2), rowOf(3), kBlank}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = sample();
        fill(g);
        // Deleting moves the rows below up by one and leaves a blank row at the bottom.
        ASSERT_TRUE(g.deleteRow(c.at));
        for (int r = 1; r <= 4; ++r)
            EXPECT_EQ(g.rowData(r), c.expected[std::size_t(r - 1)]) << "row " << r;
    }
}

TEST(Grid, RowOperationsIgnoreRowsOutsideTheTable) {
    Grid g = sample();
    fill(g);
    grid::RowClipboard clip = {"kept"};
    // Row 0 is the header, 5 is past the last of 4 rows and -1 is negative; each call returns
    // false and touches neither the grid nor the clipboard.
    EXPECT_FALSE(g.insertRow(0, true));
    EXPECT_FALSE(g.deleteRow(5));
    EXPECT_FALSE(g.copyRow(-1, clip));
    EXPECT_EQ(clip, grid::RowClipboard{"kept"});
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(g.rowData(r), rowOf(r));
}

TEST(Grid, CopyThenPasteCarriesHiddenColumns) {
    Grid g = sample();
    fill(g);
    grid::RowClipboard clip;
    ASSERT_TRUE(g.copyRow(2, clip));
    EXPECT_EQ(clip, rowOf(2)); // hidden column 5 included
    g.blankRow(4);
    int asked = 0;
    // A blank target row needs no overwrite question, so the callback is never called (asked stays
    // 0) and the paste goes through.
    EXPECT_EQ(g.pasteRow(4, clip, true, [&] { return ++asked, true; }), Paste::Pasted);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(g.rowData(4), rowOf(2));
}

TEST(Grid, PasteRefusals) {
    struct Case {
        const char *name;
        bool copied;
        grid::RowClipboard clip;
        Paste expected;
        std::vector<std::string> prompts; // texts shown, in order
    };
    // A paste without a copy in this table is refused before the clipboard size is compared with
    // the five data columns. Only a fitting clipboard on a row in use reaches the overwrite
    // question, and every refusal leaves row 3 as filled.
    const Case cases[] = {
        {"no copy in this table, even with a matching clipboard",
         false,
         rowOf(1),
         Paste::NotCopied,
         {"T1302"}},
        {"clipboard from a table with fewer columns", true, {"a", "b", "c"}, Paste::WrongColumns, {"T1301"}},
        {"clipboard from a table with more columns",
         true,
         {"1", "2", "3", "4", "5", "6"},
         Paste::WrongColumns,
         {"T1301"}},
        {"empty clipboard", true, {}, Paste::WrongColumns, {"T1301"}},
        {"row in use, answer No", true, rowOf(1), Paste::Declined, {"T1300"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = sample();
        fill(g);
        // No answer is scripted, and the in-use case then expects Declined.
        ScriptedPrompts prompts;
        // The last argument turns a message index into the text shown; the "T" prefix lets
        // prompts.texts() record which message each case raised.
        EXPECT_EQ(g.pasteRow(3, c.clip, c.copied, prompts, [](int i) { return "T" + std::to_string(i); }),
                  c.expected);
        EXPECT_EQ(prompts.texts(), c.prompts);
        EXPECT_EQ(g.rowData(3), rowOf(3)) << "the row stays unchanged";
    }
}

TEST(Grid, OverwriteQuestionLooksOnlyAtNonCheckBoxCells) {
    struct Case {
        const char *name;
        std::vector<std::string> row; // data columns 1..5
        bool asks;
    };
    // A row counts as in use only if a non-check-box cell holds text other than blanks and tabs.
    // The check box never counts, even as "N", while the hidden column does.
    const Case cases[] = {
        {"blank row", kBlank, false},
        {"only the check box set", {"Y", "", "", "", ""}, false},
        {"only blanks in text cells", {"N", "  ", " ", "", "\t"}, false},
        {"a list cell set", {"", "", "Read", "", ""}, true},
        {"only the hidden cell set", {"", "", "", "secret", ""}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = sample();
        for (int col = 1; col <= 5; ++col)
            g.setCell(2, col, c.row[std::size_t(col - 1)]);
        ScriptedPrompts prompts;
        // One Yes is scripted, so the paste succeeds whether or not the question is asked;
        // records.size() counts the questions.
        prompts.answers = {Prompts::Answer::Yes};
        EXPECT_EQ(g.pasteRow(2, rowOf(1), true, prompts, [](int i) { return std::to_string(i); }),
                  Paste::Pasted);
        EXPECT_EQ(prompts.records.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(g.rowData(2), rowOf(1));
    }
}

TEST(Grid, EnterMovesOverShownColumnsAndWraps) {
    Grid g = sample(3); // column 4 is hidden
    struct Case {
        CellPos from;
        std::optional<CellPos> to;
    };
    // Enter walks columns 1, 2, 3, 5 of a row, then column 1 of the next row. Only cells in rows 1
    // to 3 and columns 1 to 5 have a next cell.
    const Case cases[] = {
        {{1, 1}, CellPos{1, 2}}, {{2, 3}, CellPos{2, 5}}, // skips the hidden column
        {{2, 5}, CellPos{3, 1}},                          // next row
        {{3, 5}, CellPos{1, 1}},                          // last cell wraps to row 1 column 1
        {{0, 2}, std::nullopt},                           // header row
        {{2, 0}, std::nullopt},                           // row-number column
        {{4, 1}, std::nullopt},                           // beyond the table
    };
    for (const auto &c : cases)
        EXPECT_EQ(g.nextCellOnEnter(c.from), c.to) << c.from.row << "," << c.from.column;
}

TEST(Grid, EditableCells) {
    Grid g = sample(2);
    // A read-only row makes each of its cells uneditable; column 0, the hidden column 4 and rows
    // past the table are never editable here.
    g.setRowReadOnly(1, true);
    EXPECT_FALSE(g.editable(1, 2));
    EXPECT_TRUE(g.editable(2, 1));
    EXPECT_TRUE(g.editable(2, 3));
    EXPECT_FALSE(g.editable(2, 0)) << "row number";
    EXPECT_FALSE(g.editable(2, 4)) << "hidden";
    EXPECT_FALSE(g.editable(3, 1)) << "beyond the table";
    // A lock belongs to the row number, not to the moved content.
    g.insertRow(1, false);
    // After the insert, the old row 1 content sits in row 2, but the lock stays on row 1; clear()
    // then removes the lock.
    EXPECT_TRUE(g.rowReadOnly(1));
    EXPECT_FALSE(g.rowReadOnly(2));
    g.clear();
    EXPECT_FALSE(g.rowReadOnly(1));
}

namespace {

// A record with one flag and two texts for the binding test.
struct Rule {
    bool on = false;
    std::string name;
    std::string note;
};

velmoran::grid::Grid ruleGrid(int rows) {
    using velmoran::grid::Column;
    using velmoran::grid::Kind;
    return velmoran::grid::Grid({Column(Kind::ReadOnly, 40), Column(Kind::CheckBox, 40),
                                 Column(Kind::Text, 80), Column(Kind::Text, 80)},
                                rows);
}

} // namespace

// One binding shows a record list and reads it back: rows with an empty key are
// skipped, rows beyond the list follow the blank-row rule, a list longer than
// the table is cut to the table.
TEST(GridBinding, ShowAndSaveAgree) {
    using velmoran::grid::Binding;
    // Each entry names a column and a member pointer; the check box column uses the third slot for
    // the bool member, with nullptr in the text slot. The lambda is the table's blank-row rule: it
    // blanks the row and ticks column 1.
    Binding<Rule> b({{1, nullptr, &Rule::on}, {2, &Rule::name}, {3, &Rule::note}}, 2, 0,
                    [](velmoran::grid::Grid &g, int row) {
                        g.blankRow(row);
                        g.setChecked(row, 1, true);
                    });
    auto g = ruleGrid(3);
    std::vector<Rule> rules{{false, "a", "x"}, {true, "b", ""}};
    b.showList(rules, g);
    EXPECT_EQ(g.cell(2, 0), "2");
    // Row 3 has no record, so the blank-row lambda filled it and ticked its check box.
    EXPECT_TRUE(g.checked(3, 1)) << "blank rows follow the table's rule";
    // Emptying column 2 of row 2 drops record "b" from the saved list, so column 2 acts as the
    // key.
    g.setCell(2, 2, "");
    std::vector<Rule> back;
    b.saveList(g, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, "a");
    EXPECT_FALSE(back[0].on);
    EXPECT_EQ(back[0].note, "x");

    // Five records in a three-row grid: showList keeps the first three, so saveList reads three
    // back.
    std::vector<Rule> many(5, Rule{true, "n", ""});
    b.showList(many, g);
    b.saveList(g, back);
    EXPECT_EQ(back.size(), 3u);
}

TEST(Grid, AssignCellsKeepsTheColumnLook) {
    auto shown = ruleGrid(2);
    shown.column(2).header = "Name";
    auto doc = ruleGrid(4);
    doc.setCell(4, 2, "last");
    doc.setRowReadOnly(1, true);
    // assignCells takes the other grid's row count, cells and row locks but keeps this grid's
    // column definitions, header included.
    shown.assignCells(doc);
    EXPECT_EQ(shown.rows(), 4);
    EXPECT_EQ(shown.cell(4, 2), "last");
    EXPECT_TRUE(shown.rowReadOnly(1));
    EXPECT_EQ(shown.column(2).header, "Name");
    velmoran::grid::Grid other({velmoran::grid::Column(velmoran::grid::Kind::ReadOnly, 40)}, 1);
    // A grid with a different column layout (one column against four) is refused with
    // std::invalid_argument.
    EXPECT_THROW(shown.assignCells(other), std::invalid_argument);
}
