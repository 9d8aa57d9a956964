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
