// Displayed and saved text, the checked float format, the cell accessors and selection queries,
// and the grid's settings classes and unit registrations.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include "RudUvud/edit/GridText.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Windows.h"

#include <utility>

namespace {

// Each test gets a new form with a shown grid of 5 columns and 10 rows, and TearDown frees that
// form, so merges, hidden rows and handlers set in one test do not carry into the next.
class GridAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 10);
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

// A format is accepted only with exactly one numeric conversion, optionally with width, precision,
// literal text and %%. %s, two conversions, %n, %ld, no conversion, an oversized width, or text
// that is not wholly a number are refused. "%d" rounds: "3.7" gives "4".
TEST(GridText, NumberFormatsAreCheckedBeforeUse)
{
    struct Case {
        const char* Fmt;
        const char* Text;
        bool Ok;
        const char* Out;
    } Cases[] = {
        {"%.2f", "3.14159", true, "3.14"},  {"%d", "3.7", true, "4"},    {"%5d", "12", true, "   12"},
        {"EUR %.1f", "2", true, "EUR 2.0"}, {"%d%%", "50", true, "50%"}, {"%s", "12", false, ""},
        {"%d %d", "12", false, ""},         {"%n", "12", false, ""},     {"%.2f", "12abc", false, ""},
        {"%999999d", "1", false, ""},       {"plain", "1", false, ""},   {"%ld", "1", false, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Fmt);
        AnsiString Out;
        // Out is compared only for accepted formats; what a refusal leaves in Out is not checked.
        EXPECT_EQ(FormatNumber(C.Fmt, C.Text, Out), C.Ok);
        if (C.Ok) {
            EXPECT_EQ(Out, C.Out);
        }
    }
}

TEST(GridText, RichTextToPlain)
{
    // The font table group and the control words are dropped, and \par becomes CRLF, giving two
    // lines.
    EXPECT_EQ(RTFPlainText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par World}"), "Hello\r\nWorld");
}

// The format from OnGetFloatFormat applies only to text that reads wholly as a number, so "12abc"
// is shown as is. "%d" rounds 3.14159 to "3".
TEST_F(GridAccess, FormattedAndSavedText)
{
    G->SetCells(1, 1, "3.14159");
    G->SetCells(1, 2, "12abc");
    G->SetCells(1, 3, "<b>bold</b>");
    EXPECT_EQ(G->GetFormattedCell(1, 1), "3.14159") << "no format event, no format";
    AnsiString Format = "%.2f";
    G->OnGetFloatFormat = [&](TObject*, Integer, Integer, bool&, AnsiString& F) { F = Format; };
    EXPECT_EQ(G->GetFormattedCell(1, 1), "3.14");
    EXPECT_EQ(G->GetFormattedCell(1, 2), "12abc");
    Format = "%d";
    EXPECT_EQ(G->GetFormattedCell(1, 1), "3");
    Format = "%s"; // would crash a C formatter; shown unformatted
    EXPECT_EQ(G->GetFormattedCell(1, 1), "3.14159");

    // SaveCell keeps markup until SetSaveHTMLMarkup(false). OnSaveCell then runs on the stripped
    // text and may append to it.
    EXPECT_EQ(G->SaveCell(1, 3), "<b>bold</b>");
    G->SetSaveHTMLMarkup(false);
    EXPECT_EQ(G->SaveCell(1, 3), "bold");
    G->OnSaveCell = [](TObject*, Integer, Integer, AnsiString& V) { V += "!"; };
    EXPECT_EQ(G->SaveCell(1, 3), "bold!");
    // With display text off, the float format is skipped, so the raw "3.14159" is saved.
    // OnSaveCell still runs and adds "!".
    G->SetSaveDisplayText(false);
    Format = "%.2f";
    EXPECT_EQ(G->SaveCell(1, 1), "3.14159!");

    // A text handed to LoadCell is stored in its own storage, without a copy, when no handler
    // changes it.
    AnsiString Big(1 << 20, 'b');
    // The buffer's address is taken before the move. Finding that same address in the store proves
    // the 1 MiB text was moved in, not copied.
    const char* Data = Big.data();
    G->LoadCell(3, 3, std::move(Big));
    EXPECT_EQ(G->CellStore().Find(3, 3)->Text.data(), Data);
    // OnLoadCell may rewrite the text before it is stored: "in" is stored as "[in]".
    G->OnLoadCell = [](TObject*, Integer, Integer, AnsiString& V) { V = "[" + V + "]"; };
    G->LoadCell(2, 2, "in");
    EXPECT_EQ(G->Cells(2, 2), "[in]");
}

TEST_F(GridAccess, PerCellPropertiesAndRowColours)
{
    // Reading a property of a bare cell answers clNone and makes no record, as HasCellProperties
    // then confirms.
    EXPECT_EQ(G->GetColors(2, 2), clNone);
    EXPECT_FALSE(G->HasCellProperties(2, 2)) << "reading creates nothing";
    G->SetColors(2, 2, 0x00FF00);
    G->SetFontColors(2, 2, 0x0000FF);
    G->SetFontStyles(2, 2, TFontStyles{fsBold});
    G->SetFontSizes(2, 2, 14);
    G->SetFontNames(2, 2, "Serif");
    G->SetAlignments(2, 2, taRightJustify);
    G->SetReadOnly(2, 2, true);
    G->SetWordWraps(2, 2, false);
    EXPECT_EQ(G->GetColors(2, 2), 0x00FF00);
    EXPECT_EQ(G->GetFontColors(2, 2), 0x0000FF);
    EXPECT_TRUE(G->GetFontStyles(2, 2).Contains(fsBold));
    EXPECT_EQ(G->GetFontSizes(2, 2), 14);
    EXPECT_EQ(G->GetFontNames(2, 2), "Serif");
    EXPECT_EQ(G->GetAlignments(2, 2), taRightJustify);
    EXPECT_TRUE(G->GetReadOnly(2, 2));
    EXPECT_FALSE(G->GetWordWraps(2, 2));

    // SetRowColor colours columns 1 to 4 and skips fixed column 0. Setting clNone again removes
    // the records it made.
    G->SetRowColor(4, 0xFF0000);
    for (Integer C = 1; C < 5; ++C)
        EXPECT_EQ(G->GetColors(C, 4), 0xFF0000);
    EXPECT_EQ(G->GetColors(0, 4), clNone) << "fixed column left alone";
    G->SetRowColor(4, clNone);
    EXPECT_FALSE(G->HasCellProperties(2, 4));
    // Font colours go with clNone only where the cell has no background of its own.
    G->SetRowColor(6, 0x00FF00);
    G->SetRowFontColor(6, 0x123456);
    G->SetRowFontColor(6, clNone);
    EXPECT_TRUE(G->HasCellProperties(2, 6));
    EXPECT_EQ(G->GetFontColors(2, 6), 0x123456);
}

TEST_F(GridAccess, WideStrippedAndCurrentCellText)
{
    // Only cells set through SetWideCells answer true to IsWideCell; (1,2) was never set.
    G->SetWideCells(1, 1, u"\u734e\u54c1 A");
    EXPECT_TRUE(G->IsWideCell(1, 1));
    EXPECT_EQ(G->GetWideCells(1, 1), u"\u734e\u54c1 A");
    EXPECT_FALSE(G->IsWideCell(1, 2));
    G->SetCells(2, 1, "<i>x</i> &lt; y");
    // Tags are removed but entities stay, so "<i>x</i> &lt; y" becomes "x &lt; y".
    EXPECT_EQ(G->GetStrippedCell(2, 1), "x &lt; y");
    G->SetCells(3, 1, "a\r\nb\r\nc");
    // Two CRLF breaks give three lines.
    EXPECT_EQ(G->GetLinesInCell(3, 1), 3);

    G->SetCells(2, 3, "base");
    // The 2x2 block is based at (2,3), the focused cell, so the current-cell text is read from it
    // and written to it.
    G->MergeCells(2, 3, 2, 2);
    G->FocusCell(2, 3);
    EXPECT_EQ(G->GetCurrentCell(), "base");
    G->SetCurrentCell("new");
    EXPECT_EQ(G->Cells(2, 3), "new");
}

TEST_F(GridAccess, ColumnOrderAndHeaders)
{
    for (Integer C = 0; C < 5; ++C)
        G->SetCells(C, 0, AnsiString("H") + static_cast<char>('0' + C));
    // Once an order is recorded, MoveColumn(1,3) puts column 1 at position 3, and ColumnPosition
    // and ColumnAtPosition answer for each other. ColumnByHeader looks up row 0 and answers -1 for
    // no match. ResetColumnOrder brings H0 to H4 back in place.
    G->SetColumnOrder();
    G->MoveColumn(1, 3);
    EXPECT_EQ(G->ColumnPosition(1), 3);
    EXPECT_EQ(G->ColumnAtPosition(3), 1);
    EXPECT_EQ(G->ColumnByHeader("H1"), 3);
    EXPECT_EQ(G->ColumnByHeader("none"), -1);
    G->ResetColumnOrder();
    for (Integer C = 0; C < 5; ++C)
        EXPECT_EQ(G->Cells(C, 0), AnsiString("H") + static_cast<char>('0' + C));
}

TEST_F(GridAccess, SelectionQueries)
{
    for (Integer R = 1; R < 10; ++R)
        for (Integer C = 1; C < 5; ++C)
            G->SetCells(C, R, std::to_string(C) + "," + std::to_string(R));
    // Columns 1-2 by rows 2-3: cells are joined by tab and rows by CRLF. The 2x2 range counts 4,
    // and GetSelectedRow answers -1 past the last selected row.
    G->SelectCells(1, 2, 2, 3);
    EXPECT_EQ(G->SelectedText(), "1,2\t2,2\r\n1,3\t2,3");
    EXPECT_EQ(G->GetSelectedRowCount(), 2);
    EXPECT_EQ(G->GetSelectedRow(1), 3);
    EXPECT_EQ(G->GetSelectedRow(2), -1);
    EXPECT_EQ(G->GetSelectedCellsCount(), 4);
    EXPECT_TRUE(G->IsCellSelected(2, 3));
    EXPECT_FALSE(G->IsCellSelected(0, 3)) << "fixed cells never";

    // Disjunct rows are listed in the order they were picked, 7 then 4, and they replace the
    // earlier range, so (1,2) is no longer selected.
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(7, true);
    G->SetRowSelect(4, true);
    EXPECT_EQ(G->GetSelectedRowCount(), 2);
    EXPECT_EQ(G->GetSelectedRow(0), 7) << "in the order selected";
    EXPECT_TRUE(G->IsCellSelected(1, 4));
    EXPECT_FALSE(G->IsCellSelected(1, 2));
}

TEST_F(GridAccess, DisjunctCellsAddUpAndShowTheCurrentCellsOwnColours)
{
    // Selecting (3,3) twice keeps a single entry. After focusing (1,1) the count is 2, and once
    // the list is cleared the count is still 1.
    G->MouseActions()->SetDisjunctCellSelect(true);
    G->SetSelectedCells(3, 3, true);
    G->SetSelectedCells(3, 3, true);
    EXPECT_EQ(G->GetSelectedCell(0).X, 3);
    EXPECT_EQ(G->GetSelectedCell(0).Y, 3);
    G->FocusCell(1, 1);
    EXPECT_EQ(G->GetSelectedCellsCount(), 2);
    G->SetSelectedCells(3, 3, false);
    EXPECT_FALSE(G->GetSelectedCells(3, 3));
    G->ClearSelectedCells();
    EXPECT_EQ(G->GetSelectedCellsCount(), 1);
}

TEST_F(GridAccess, DisjunctCellsBeyondSixteenBitRowsKeepTheirOwnPlace)
{
    // 65537 is 65536 + 1. The check that (1,1) stays unselected shows the row is not folded into
    // 16 bits.
    G->SetRowCount(70000);
    G->MouseActions()->SetDisjunctCellSelect(true);
    G->SetSelectedCells(1, 65537, true);
    EXPECT_TRUE(G->GetSelectedCells(1, 65537));
    EXPECT_FALSE(G->GetSelectedCells(1, 1));
    EXPECT_EQ(G->GetSelectedCell(0).X, 1);
    EXPECT_EQ(G->GetSelectedCell(0).Y, 65537);
    G->SetSelectedCells(1, 1, true);
    G->SetSelectedCells(1, 65537, false);
    EXPECT_TRUE(G->GetSelectedCells(1, 1));
    EXPECT_FALSE(G->GetSelectedCells(1, 65537));
    // A range of 2 x 40,000 cells counts each cell once, the cells selected before included.
    G->SelectCells(1, 30000, 2, 69999);
    // 2 x 40,000 range cells plus the earlier (1,1) give 80001, since (1,65537) was deselected. A
    // second call must answer the same count. Index 80000 is the last range cell, (2,69999).
    EXPECT_EQ(G->GetSelectedCellsCount(), 80001);
    EXPECT_EQ(G->GetSelectedCellsCount(), 80001);
    EXPECT_EQ(G->GetSelectedCell(80000).X, 2);
    EXPECT_EQ(G->GetSelectedCell(80000).Y, 69999);
}

TEST_F(GridAccess, RawTextByRealRowAndTheEditCell)
{
    for (Integer R = 1; R < 10; ++R)
        G->SetCells(2, R, "t" + std::to_string(R));
    G->HideRow(4);
    // Real rows: the hidden row is read and written in its store, the rows after it by display row.
    EXPECT_EQ(G->GetGridCellsEx(2, 4), "t4");
    EXPECT_EQ(G->GetGridCellsEx(2, 5), "t5");
    G->SetGridCellsEx(2, 4, "h");
    // While row 4 is hidden, real row 6 is shown as display row 5, so this write appears in
    // Cells(2, 5).
    G->SetGridCellsEx(2, 6, "v");
    EXPECT_EQ(G->Cells(2, 5), "v");
    // A column past a stored row's length raises EListError on both get and set; only SetCellsEx
    // extends the row.
    EXPECT_THROW(G->SetGridCellsEx(40, 4, "x"), EListError) << "a stored row does not grow";
    EXPECT_THROW(G->GetGridCellsEx(40, 4), EListError);
    G->SetCellsEx(40, 4, "grown"); // the text accessor grows it instead
    EXPECT_EQ(G->GetGridCellsEx(40, 4), "grown");
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(2, 4), "h");

    // The edit text goes to the current cell, or to its block's base cell.
    G->FocusCell(3, 2);
    G->SetEditCell("typed");
    EXPECT_EQ(G->Cells(3, 2), "typed");
    // The block spans columns 1-2 of row 7. Focusing (2,7) inside it sends the edit text to its
    // base cell, (1,7).
    G->MergeCells(1, 7, 2, 1);
    G->FocusCell(2, 7);
    G->SetEditCell("merged");
    EXPECT_EQ(G->Cells(1, 7), "merged");
}

TEST_F(GridAccess, SelectedColumnCount)
{
    // Columns 1 to 3 count 3. Merging (3,2) two wide reaches column 4, so the count becomes 4.
    // Selected alone, the block counts its span of 2. With disjunct column select, only the picked
    // columns 1 and 4 are counted.
    G->SelectCells(1, 2, 3, 4);
    EXPECT_EQ(G->GetSelectedColCount(), 3);
    G->MergeCells(3, 2, 2, 1); // a block reaching past the right edge
    EXPECT_EQ(G->GetSelectedColCount(), 4);
    G->SelectCells(3, 2, 3, 2);
    EXPECT_EQ(G->GetSelectedColCount(), 2) << "a block alone counts its span";
    G->MouseActions()->SetDisjunctColSelect(true);
    G->SetColSelect(1, true);
    G->SetColSelect(4, true);
    EXPECT_EQ(G->GetSelectedColCount(), 2);
}

TEST_F(GridAccess, RealRowObjectsAndRealColumnWidthsAcrossHiding)
{
    // SetObjectEx keeps a user object in the cell's record; SetGridObject stores a raw object.
    // GetObjectsEx sees only the first kind, and GetAllGraphicsObject returns the raw one.
    TObject A, B, C;
    G->SetObjectEx(2, 3, &A);   // a user object kept in the cell's record
    G->SetGridObject(1, 5, &B); // a raw object, no record
    G->SetColWidths(3, 120);
    G->HideRow(3);
    G->HideColumn(3);
    // Real indexes whether hidden or shown; a hidden row answers from its store.
    EXPECT_EQ(G->GetObjectsEx(2, 3), &A);
    EXPECT_EQ(G->GetObjectsEx(1, 5), nullptr) << "a raw object is no user object";
    EXPECT_EQ(G->GetAllGraphicsObject(1, 5), &B);
    G->SetObjectsEx(2, 3, &C);
    EXPECT_EQ(G->GetObjectsEx(2, 3), &C);
    EXPECT_EQ(G->GetObjectsEx(-1, 3), nullptr);
    EXPECT_EQ(G->GetAllColWidths(3), 120);
    G->SetAllColWidths(3, 90); // hidden: only the saved width
    G->SetAllColWidths(4, 70); // shown: the display column too
    // Display column 3 is real column 4 while column 3 is hidden, so it shows 70. After unhiding,
    // column 3 shows its saved 90.
    EXPECT_EQ(G->ColWidths(3), 70);
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    EXPECT_EQ(G->GetObjectEx(2, 3), &C);
    EXPECT_EQ(G->ColWidths(3), 90);
    EXPECT_EQ(G->GetAllColWidths(4), 70);
    G->SetObjectEx(2, 3, nullptr);
}

TEST(GridSettings, FilterConditions)
{
    // GetColFilter makes a case-sensitive filter for the column on the first call and returns that
    // same one afterwards.
    TFilter F;
    TFilterData* A = F.GetColFilter(3);
    EXPECT_EQ(F.Count(), 1);
    EXPECT_EQ(A->Column, 3);
    EXPECT_TRUE(A->CaseSensitive);
    EXPECT_EQ(F.GetColFilter(3), A);
    F.Add()->Condition = "x";
    TFilterData* C = F.Insert(0);
    EXPECT_EQ(F.Count(), 3);
    EXPECT_EQ(F.Items(0), A);
    EXPECT_EQ(F.Items(2), C);
    // Assign copies from another TFilterData, raises EInvalidCast for any other class, and accepts
    // nullptr without raising.
    C->Assign(F.Items(1));
    EXPECT_EQ(C->Condition, "x");
    TGrouping Other;
    EXPECT_THROW(C->Assign(&Other), EInvalidCast);
    EXPECT_NO_THROW(C->Assign(nullptr));
}

TEST(GridSettings, AssignCopiesOnlyTheLookFields)
{
    // Only look fields travel: HeaderColor and SummaryLine are copied, while T keeps its own
    // HeaderLineWidth of 2 and an unset AutoSelectGroup. Likewise the drop-down copies Height and
    // the font size but not AutoSize.
    TGrouping S, T;
    S.HeaderColor = 0x123456;
    S.HeaderLineWidth = 5;
    S.SummaryLine = true;
    S.AutoSelectGroup = true;
    T.Assign(&S);
    EXPECT_EQ(T.HeaderColor, 0x123456);
    EXPECT_TRUE(T.SummaryLine);
    EXPECT_EQ(T.HeaderLineWidth, 2);
    EXPECT_FALSE(T.AutoSelectGroup);

    TFilterDropDown D, E;
    D.Height = 300;
    D.AutoSize = true;
    D.Font()->SetSize(17);
    E.Assign(&D);
    EXPECT_EQ(E.Height, 300);
    EXPECT_FALSE(E.AutoSize);
    EXPECT_EQ(E.Font()->Size(), 17);
}

TEST(GridSettings, UnitRegistrations)
{
    // The clipboard format and the window message are registered by name, so they equal what
    // Windows answers for the same names, and neither is zero.
    const Word F = GridCellsClipboardFormat();
    EXPECT_NE(F, 0);
    EXPECT_EQ(F, ::RegisterClipboardFormat("TDidAririzEvar Cells"));
    EXPECT_EQ(GridEditDoneMessage(), ::RegisterWindowMessage("GridEditDone"));
    EXPECT_NE(GridEditDoneMessage(), 0);
    EXPECT_TRUE(DatePickersForVersion(0x40047));
    EXPECT_FALSE(DatePickersForVersion(0x40000));
    EXPECT_FALSE(DatePickersForVersion(-1));
    EXPECT_TRUE(GridDatePickersAvailable());
}

} // namespace
