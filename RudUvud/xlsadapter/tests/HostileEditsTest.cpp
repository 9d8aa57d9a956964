// Edits of damaged workbooks: whatever the engine keeps of a damaged record reads the same from the
// workbook in memory and from its save reopened. Fixtures: the "Workbook" streams of files the
// edit fuzz target found, in tests/data/crashes/ (*.bin), put into a compound document here.

#include "RudUvud/xlsadapter/XlsFile.h"
#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace xlstest;

namespace {

void Load(TXLSFile& F, const ByteArray& Doc)
{
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F.LoadFromStream(&M);
}

// "row,column" to the formula's text, or the error reading it raises, for the first rows and
// columns of the active sheet.
std::map<std::string, std::string> FormulaReadings(TXLSFile& F)
{
    std::map<std::string, std::string> Out;
    for (Integer r = 1; r <= 12; ++r)
        for (Integer c = 1; c <= 10; ++c) {
            std::string Text;
            try {
                Text = UTF8Encode(F.GetCellFormula(r, c));
            } catch (const std::exception& E) {
                Text = std::string("error: ") + E.what();
            }
            if (!Text.empty())
                Out[std::to_string(r) + "," + std::to_string(c)] = Text;
        }
    return Out;
}

} // namespace

TEST(HostileEdits, WhatAnEditLeavesReadsTheSameFromTheSave)
{
    struct TCase {
        const char* Stream;
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
    };
    const TCase Cases[] = {
        // A formula points (ptgExp) at a shared formula that is not there; its rows are copied.
        {"copied-dangling-shared-formula.bin", "rows with a dangling shared formula copied",
         [](TXLSFile& F) { F.InsertAndCopyRows(1, 2, 4, 1, false); }},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TXLSFile F(nullptr);
        F.Connect();
        Load(F, WithWorkbookStream(Fixture("lo-small.xls"), Fixture(std::string("crashes/") + c.Stream)));
        c.Edit(F);
        const auto InMemory = FormulaReadings(F);
        TMemoryStream Saved;
        F.Save(false, "", nullptr, nullptr, &Saved);
        TXLSFile G(nullptr);
        G.Connect();
        Load(G, ByteArray(static_cast<const Byte*>(Saved.Memory()),
                          static_cast<const Byte*>(Saved.Memory()) + Saved.Size()));
        G.SetActiveSheet(F.GetActiveSheet());
        EXPECT_EQ(FormulaReadings(G), InMemory);
    }
}

namespace {

// The stream without its records of the given id.
ByteArray WithoutRecords(const ByteArray& Stream, Word Id)
{
    ByteArray Out;
    for (size_t p = 0; p + 4 <= Stream.size();) {
        const size_t End = p + 4 + GetWord(Stream.data(), static_cast<Integer>(p) + 2);
        if (GetWord(Stream.data(), static_cast<Integer>(p)) != Id)
            Out.insert(Out.end(), Stream.begin() + static_cast<std::ptrdiff_t>(p),
                       Stream.begin() + static_cast<std::ptrdiff_t>(std::min(End, Stream.size())));
        p = End;
    }
    return Out;
}

} // namespace

// A workbook the engine opens and edits it also saves, or it refuses it when opening: never an
// edit taken on a workbook no save can write. Here the only sheet's directory entry (BOUNDSHEET)
// is missing while its records are there.
TEST(HostileEdits, AWorkbookOpenedAndEditedSaves)
{
    const ByteArray Doc = Fixture("row-edits/lo-validation.xls");
    const ByteArray Damaged = WithWorkbookStream(Doc, WithoutRecords(ReadStream(Doc, u"Workbook"), 0x85));
    TXLSFile F(nullptr);
    F.Connect();
    if (MessageOf([&] { Load(F, Damaged); }) != "(no error)")
        return; // refused whole: nothing to lose
    F.SetActiveSheet(1);
    const std::string Edit = MessageOf([&] { F.DeleteRows(2, 1); });
    TMemoryStream Saved;
    EXPECT_EQ(MessageOf([&] { F.Save(false, "", nullptr, nullptr, &Saved); }), "(no error)")
        << "the row delete said: " << Edit;
}

namespace {

// lo-charts.xls with the NAME record of Rate made local to sheet Sheet (from 0), a sheet the
// workbook does not have.
ByteArray WithNameOnSheet(Word Sheet)
{
    const ByteArray Doc = Fixture("chart-edits/lo-charts.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    Integer Patched = 0;
    for (TRec& R : Recs)
        if (R.Id == 0x0018 && R.Data.size() >= 19 &&
            std::string(R.Data.begin() + 15, R.Data.begin() + 19) == "Rate") {
            R.Data[8] = static_cast<Byte>((Sheet + 1) & 0xFF); // itab, from 1
            R.Data[9] = static_cast<Byte>((Sheet + 1) >> 8);
            ++Patched;
        }
    EXPECT_EQ(Patched, 1);
    return WithWorkbookStream(Doc, Join(Recs));
}

} // namespace

// A sheet delete refused on a damaged workbook (a name local to a sheet far past the list) leaves
// the workbook as it was: it still saves, and reads the same.
TEST(HostileEdits, ARefusedSheetDeleteLeavesTheWorkbookAsItWas)
{
    for (Word Sheet : {0xFEFE, 0x00FF, 0x0100}) {
        SCOPED_TRACE("name local to sheet " + std::to_string(Sheet));
        TXLSFile F(nullptr);
        F.Connect();
        if (MessageOf([&] { Load(F, WithNameOnSheet(Sheet)); }) != "(no error)")
            continue; // refused whole: nothing to lose
        TMemoryStream Before;
        ASSERT_EQ(MessageOf([&] { F.Save(false, "", nullptr, nullptr, &Before); }), "(no error)");
        F.SetActiveSheet(2);
        const auto Readings = FormulaReadings(F);
        const Integer Sheets = F.SheetCount();
        F.SetActiveSheet(1);
        const std::string Deleted = MessageOf([&] { F.DeleteSheet(1); });
        if (Deleted == "(no error)")
            continue;
        EXPECT_EQ(F.SheetCount(), Sheets) << Deleted;
        F.SetActiveSheet(2);
        EXPECT_EQ(FormulaReadings(F), Readings) << Deleted;
        TMemoryStream After;
        EXPECT_EQ(MessageOf([&] { F.Save(false, "", nullptr, nullptr, &After); }), "(no error)")
            << "after the delete was refused with: " << Deleted;
    }
}

namespace {

// lo-formula-book.xls with the array part at D6 (ptgExp) pointing at column Col of the array's row
// instead of at D4, where the array formula is.
ByteArray WithArrayPartAt(Word Col)
{
    const ByteArray Doc = Fixture("formula-books/lo-formula-book.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    Integer Sheet = -1, Patched = 0;
    for (TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++Sheet;
        if (R.Id == 0x0006 && Sheet == 0 && GetWord(R.Data.data(), 0) == 5 &&
            GetWord(R.Data.data(), 2) == 3 && R.Data.size() == 27 && R.Data[22] == 0x01) {
            R.Data[25] = static_cast<Byte>(Col & 0xFF);
            R.Data[26] = static_cast<Byte>(Col >> 8);
            ++Patched;
        }
    }
    EXPECT_EQ(Patched, 1);
    return WithWorkbookStream(Doc, Join(Recs));
}

} // namespace

// An array part pointing at no array formula: a column or row edit refused over it changes nothing.
TEST(HostileEdits, AnEditRefusedOverADanglingArrayPartChangesNothing)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
    };
    const TCase Cases[] = {
        {"columns A:B copied to D", [](TXLSFile& F) { F.InsertAndCopyCols(1, 2, 4, 3, false); }},
        {"two columns inserted at B", [](TXLSFile& F) { F.InsertAndCopyCols(200, 200, 2, 2, false); }},
        {"rows 1-2 copied to 4", [](TXLSFile& F) { F.InsertAndCopyRows(1, 2, 4, 1, false); }},
        {"two rows inserted at 2", [](TXLSFile& F) { F.InsertAndCopyRows(60, 60, 2, 2, false); }},
        {"column B deleted", [](TXLSFile& F) { F.DeleteCols(2, 1); }},
        {"row 2 deleted", [](TXLSFile& F) { F.DeleteRows(2, 1); }},
    };
    for (Word Col : {0x7FFF, 0x00FF}) {
        for (const TCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Name) + ", array part pointing at column " + std::to_string(Col));
            TXLSFile F(nullptr);
            F.Connect();
            if (MessageOf([&] { Load(F, WithArrayPartAt(Col)); }) != "(no error)")
                continue; // refused whole: nothing to lose
            F.SetActiveSheet(1);
            const auto Before = FormulaReadings(F);
            const std::string Edited = MessageOf([&] { c.Edit(F); });
            if (Edited == "(no error)")
                continue;
            EXPECT_EQ(FormulaReadings(F), Before) << "refused with: " << Edited;
        }
    }
}

namespace {

// lo-rowcol.xls without its drawing group (MSODRAWINGGROUP) and/or with the text of its comment
// (the CONTINUE after the TXO) given twice.
ByteArray WithDamagedComment(bool NoDrawingGroup, bool TextTwice)
{
    const ByteArray Doc = Fixture("lo-rowcol.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    std::vector<TRec> Out;
    for (size_t i = 0; i < Recs.size(); ++i) {
        if (NoDrawingGroup && Recs[i].Id == 0x00EB)
            continue;
        Out.push_back(Recs[i]);
        if (TextTwice && Recs[i].Id == 0x003C && i > 0 && Recs[i - 1].Id == 0x01B6)
            Out.push_back(Recs[i]);
    }
    return WithWorkbookStream(Doc, Join(Out));
}

} // namespace

// Rows or columns copied on a sheet whose comment's drawing lost its group (or whose comment text comes
// twice): refused, the sheet is as it was.
TEST(HostileEdits, ARowCopyRefusedOverADamagedCommentChangesNothing)
{
    struct TCase {
        bool NoDrawingGroup, TextTwice, Cols;
    };
    for (const TCase c : {TCase{true, false, false}, TCase{false, true, false}, TCase{true, true, false},
                          TCase{true, false, true}}) {
        SCOPED_TRACE(std::string(c.NoDrawingGroup ? "no drawing group " : "") +
                     (c.TextTwice ? "text twice " : "") + (c.Cols ? "columns" : "rows"));
        TXLSFile F(nullptr);
        F.Connect();
        if (MessageOf([&] { Load(F, WithDamagedComment(c.NoDrawingGroup, c.TextTwice)); }) != "(no error)")
            continue; // refused whole: nothing to lose
        F.SetActiveSheet(1);
        const auto Before = FormulaReadings(F);
        const Integer Merged = F.CellMergedListCount();
        const std::string Edited = MessageOf([&] {
            if (c.Cols)
                F.InsertAndCopyCols(1, 2, 4, 1, false);
            else
                F.InsertAndCopyRows(2, 3, 5, 3, false);
        });
        if (Edited == "(no error)")
            continue;
        EXPECT_EQ(FormulaReadings(F), Before) << "refused with: " << Edited;
        EXPECT_EQ(F.CellMergedListCount(), Merged) << "refused with: " << Edited;
    }
}

namespace {

// lo-3d.xls with the shape group container of the first sheet's drawing (MSODRAWING) damaged: its
// record type and length bytes overwritten.
ByteArray WithDamagedShapeGroup()
{
    const ByteArray Doc = Fixture("edit-checks/lo-3d.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    for (TRec& R : Recs)
        if (R.Id == 0x00EC && R.Data.size() > 28) {
            R.Data[27] = 0x01;
            R.Data[28] = 0x00;
            break;
        }
    return WithWorkbookStream(Doc, Join(Recs));
}

} // namespace

// An autofilter refused over a sheet whose drawing is damaged adds no name of its own.
TEST(HostileEdits, AnAutofilterRefusedOverADamagedDrawingAddsNoName)
{
    TXLSFile F(nullptr);
    F.Connect();
    if (MessageOf([&] { Load(F, WithDamagedShapeGroup()); }) != "(no error)")
        return; // refused whole: nothing to lose
    F.SetActiveSheet(1);
    const Integer Names = F.GetExcelNameCount();
    const std::string Filtered = MessageOf([&] { F.SetAutoFilter(1, 1, 3); });
    if (Filtered == "(no error)")
        return;
    EXPECT_EQ(F.GetExcelNameCount(), Names) << "refused with: " << Filtered;
}
