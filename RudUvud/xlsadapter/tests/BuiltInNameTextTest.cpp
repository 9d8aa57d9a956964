// A formula that uses a built-in name (a sheet's print area) reads as a text that names it and
// writes back as the same formula. Fixture: data/sheet-deletes/lo-names.xls, whose sheets A and B
// have print areas (names 1 and 2), with B!C2 (=Rate*2) made to use one of them.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "LoNamesFixture.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace xlstest;

TEST(BuiltInNameText, APrintAreaInAFormulaReadsByNameAndWritesBackTheSame)
{
    for (Word Index : {1, 2}) {
        SCOPED_TRACE("name " + std::to_string(Index));
        TXLSFile F(nullptr);
        OpenBytes(F, LoNamesWithNameIndex(Index), 2);
        WideString Text;
        ASSERT_EQ(MessageOf([&] { Text = F.GetCellFormula(2, 3); }), "(no error)");
        bool Control = false;
        for (const auto Ch : Text)
            Control = Control || Ch < 0x20;
        EXPECT_FALSE(Control) << "the print area reads as its raw built-in code: " << UTF8Encode(Text);
        EXPECT_EQ(MessageOf([&] { F.SetCellFormulaX(2, 4, Text, TXlsVariant::FromNumber(0)); }), "(no error)")
            << "B!C2 reads " << UTF8Encode(Text);
        WideString Again;
        EXPECT_EQ(MessageOf([&] { Again = F.GetCellFormula(2, 4); }), "(no error)");
        EXPECT_EQ(UTF8Encode(Again), UTF8Encode(Text));
    }
}

// Sheet A's print area used from sheet B: LibreOffice reads it as A's (A.Excel_BuiltIn_Print_Area,
// A1:B2), a text apart from B's own print area (A1:F4). Read as the same text as B's, it is written
// back as B's print area: the round trip changes the range the formula names.
TEST(BuiltInNameText, AnotherSheetsPrintAreaReadsApartFromTheSheetsOwn)
{
    std::string Texts[2];
    for (Word Index : {1, 2}) {
        TXLSFile F(nullptr);
        OpenBytes(F, LoNamesWithNameIndex(Index), 2);
        ASSERT_EQ(MessageOf([&] { Texts[Index - 1] = UTF8Encode(F.GetCellFormula(2, 3)); }), "(no error)");
    }
    EXPECT_NE(Texts[0], Texts[1]) << "sheet A's and sheet B's print areas both read " << Texts[0];
}

// Either sheet's print area used on B, written back into another cell and saved: LibreOffice reads
// the cell written back as the same range as the cell read, and A's apart from B's.
TEST(BuiltInNameText, AnotherSheetsPrintAreaWritesBackAsThatSheetsInLibreOffice)
{
    // Both books are written first, then LibreOffice converts them in one start.
    TempDir Dir;
    WideString Texts[2];
    for (Word Index : {1, 2}) {
        SCOPED_TRACE("name " + std::to_string(Index));
        TXLSFile F(nullptr);
        OpenBytes(F, LoNamesWithNameIndex(Index), 2);
        WideString& Text = Texts[Index - 1];
        ASSERT_EQ(MessageOf([&] { Text = F.GetCellFormula(2, 3); }), "(no error)");
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(2, 4, Text); }), "(no error)") << UTF8Encode(Text);
        EXPECT_EQ(UTF8Encode(F.GetCellFormula(2, 4)), UTF8Encode(Text));
        F.Save(false, Dir.File("written" + std::to_string(Index) + ".xls"), nullptr);
    }
    ASSERT_TRUE(ConvertInOffice(Dir, "written1.xls written2.xls", "fods"));
    std::string Formulas[2];
    for (Word Index : {1, 2}) {
        SCOPED_TRACE("name " + std::to_string(Index));
        const std::string Read = Python(OdfReader + R"PY(
t = list(odf_tables(sys.argv[1]))[1]
cells = dict(odf_cells(t))
print(cells['C2'].get(T + 'formula'), cells['D2'].get(T + 'formula'))
)PY",
                                        Dir.File("written" + std::to_string(Index) + ".fods"));
        const size_t Blank = Read.find(' ');
        ASSERT_NE(Blank, std::string::npos) << Read;
        Formulas[Index - 1] = Read.substr(0, Blank);
        EXPECT_EQ(Read, Formulas[Index - 1] + " " + Formulas[Index - 1] + "\n")
            << UTF8Encode(Texts[Index - 1]);
    }
    EXPECT_NE(Formulas[0], Formulas[1]);
}

// A built-in name's text is the one formulas give it, and a user's name spelled the same stays
// apart: plain text means the print area, the quoted text the user's name, both ways.
TEST(BuiltInNameText, AUserNameSpelledAsABuiltInOneStaysApartFromIt)
{
    TXLSFile F(nullptr);
    OpenBytes(F, Fixture("sheet-deletes/lo-names.xls"));
    const Integer Count = F.GetExcelNameCount();
    Integer PrintAreas = 0;
    for (Integer i = 1; i <= Count; ++i) {
        const WideString Name = F.GetRangeName(i);
        for (const auto Ch : Name)
            EXPECT_GE(Ch, 0x20) << "name " << i << " gives its raw built-in code";
        PrintAreas += Name == u"Excel_BuiltIn_Print_Area";
    }
    EXPECT_EQ(PrintAreas, 2);
    TXlsNamedRange User;
    User.RangeName = "Excel_BuiltIn_Print_Area";
    User.RefersTo = "=B!$F$2";
    User.LocalSheet = 2;
    ASSERT_EQ(MessageOf([&] { F.AddRange(User); }), "(no error)");
    EXPECT_EQ(F.GetRangeName(Count + 1), u"Excel_BuiltIn_Print_Area");
    F.SetActiveSheet(2);
    const std::u16string Written[] = {u"=SUM(Excel_BuiltIn_Print_Area)",
                                      u"=SUM('B'!'Excel_BuiltIn_Print_Area')"};
    WideString Read[2];
    for (Integer i = 0; i < 2; ++i) {
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(6, i + 1, Written[i]); }), "(no error)");
        Read[i] = F.GetCellFormula(6, i + 1);
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(7, i + 1, Read[i]); }), "(no error)")
            << UTF8Encode(Read[i]);
        EXPECT_EQ(UTF8Encode(F.GetCellFormula(7, i + 1)), UTF8Encode(Read[i]));
    }
    EXPECT_EQ(UTF8Encode(Read[0]), UTF8Encode(Written[0]));
    EXPECT_NE(UTF8Encode(Read[1]), UTF8Encode(Read[0])) << "the user's name reads as the print area";
    // Saved, the two name tokens point at different names.
    TMemoryStream Out;
    F.Save(false, "", nullptr, nullptr, &Out);
    const Byte* P = static_cast<const Byte*>(Out.Memory());
    Word Index[2] = {0, 0};
    Integer Sheet = -1;
    for (const TRec& R : Split(ReadStream(ByteArray(P, P + Out.Size()), u"Workbook"))) {
        if (R.Id == 0x0809 && GetWord(R.Data.data(), 2) == 0x0010)
            ++Sheet;
        if (R.Id == 0x0006 && Sheet == 1 && GetWord(R.Data.data(), 0) == 5 && GetWord(R.Data.data(), 2) < 2)
            for (size_t t = 22; t + 2 < R.Data.size(); ++t)
                if ((R.Data[t] & 0x9F) == 0x03) { // the name token
                    Index[GetWord(R.Data.data(), 2)] = GetWord(R.Data.data(), static_cast<Integer>(t + 1));
                    break;
                }
    }
    EXPECT_NE(Index[0], 0);
    EXPECT_EQ(Index[1], Count + 1);
    EXPECT_NE(Index[0], Index[1]);
}
