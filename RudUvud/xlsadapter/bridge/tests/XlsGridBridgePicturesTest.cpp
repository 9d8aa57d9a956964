// The grid bridge's pictures and comments with the xls engine: a grid's bitmap and comment
// exported as a JPEG picture and a note that xlrd and our own import read back, and the pictures
// and notes of files written by LibreOffice and python3-xlwt imported into a grid.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"
#include "platform/forms/ImgList.h"
#include "platform/forms/Jpeg.h"
#include "platform/rtl/Strings.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"
#include "platform/testing/Commands.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/HostilePictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace xlstest;

namespace {

class XlsGridBridgePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        Grid = NewGrid();
        IO = New<TDozAzevIzaroIO>(Form);
        IO->SetDidAririzEvar(Grid);
        IO->Options()->ImportCellSizes = false;
        IO->SetGridStartRow(0);
        IO->SetGridStartCol(0);
    }
    void TearDown() override { Form->Free(); }

    TDidAririzEvar* NewGrid()
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 3, 4);
        G->SetFixedRows(0);
        G->SetFixedCols(0);
        return G;
    }

    TForm* Form = nullptr;
    TDidAririzEvar* Grid = nullptr;
    TDozAzevIzaroIO* IO = nullptr;
    TempDir Dir;
};

// Every note ("note row col text") and the pictures of the first sheet, by the kind of their
// data ("picture jpeg").
const char* const XlrdNotesAndPictures = R"PY(
import sys, xlrd, olefile
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
for (r, c), n in sorted(s.cell_note_map.items()):
    print('note', r, c, repr(n.text))
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
print('jpeg pictures', data.count(b'\xff\xd8\xff'))
)PY";

} // namespace

TEST_F(XlsGridBridgePictures, ACommentAndABitmapGoOutAsANoteAndAJpegThatReadBack)
{
    Grid->SetCells(0, 0, "Prize");
    Grid->AddComment(1, 0, "First\r\nprize");
    TBitmap* B = Grid->CreateBitmap(0, 2, false, haLeft, vaTop);
    B->SetSize(20, 10);
    B->Canvas()->Brush()->SetColor(clRed);
    B->Canvas()->FillRect(TRect{0, 0, 20, 10});
    const std::string Path = Dir.File("pictures.xls");
    IO->XLSExport(Path);

    if (!HavePython("xlrd, olefile"))
        return uitest::SkipMissing("python3-xlrd or python3-olefile is not installed");
    EXPECT_EQ(Python(XlrdNotesAndPictures, Path), "note 0 1 'First\\nprize'\njpeg pictures 1\n");
    if (!uitest::HaveCommand("soffice"))
        return uitest::SkipMissing("LibreOffice is not installed");
    ASSERT_TRUE(ConvertInOffice(Dir, "pictures.xls", "fods"));
    const std::string Fods = uitest::ReadWholeFile(Dir.File("pictures.fods"));
    EXPECT_NE(Fods.find("<draw:image"), std::string::npos);
    EXPECT_EQ(Fods.find("<draw:image"), Fods.rfind("<draw:image"));

    // Back through the import: the note with comments imported, the picture as a grid picture of
    // the bitmap's size in the bitmap's colour.
    struct Case {
        bool Properties, Images;
    };
    for (Case C : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string("properties ") + (C.Properties ? "on" : "off"));
        TDidAririzEvar* Back = NewGrid();
        IO->SetDidAririzEvar(Back);
        IO->Options()->ImportCellProperties = C.Properties;
        IO->Options()->ImportImages = C.Images;
        IO->XLSImport(Path);
        AnsiString Comment;
        EXPECT_EQ(Back->IsComment(1, 0, Comment), C.Properties);
        if (C.Properties)
            EXPECT_EQ(Comment, "First\nprize");
        EXPECT_EQ(Back->GetWideCells(0, 0), u"Prize");
        TPicture* P = Back->GetPicture(0, 2);
        ASSERT_EQ(P != nullptr, C.Images);
        if (!P)
            continue;
        EXPECT_NEAR(P->Width(), 20, 1);
        EXPECT_NEAR(P->Height(), 10, 1);
        TBitmap* Shown = P->Bitmap();
        const TColor Middle = ColorToRGB(Shown->Canvas()->Pixels(P->Width() / 2, P->Height() / 2));
        EXPECT_GT(Middle & 0xFF, 0xC0u) << std::hex << Middle; // red, after JPEG's losses
        EXPECT_LT((Middle >> 8) & 0xFF, 0x40u) << std::hex << Middle;
    }
}

TEST_F(XlsGridBridgePictures, ImportsTheNotesAndTheBitmapsOfOtherWriters)
{
    IO->Options()->ImportCellProperties = true;
    // LibreOffice: notes on B1 and C2 and two PNG pictures, which the import leaves out.
    IO->XLSImport(std::string(DRAWMERE_TEST_DATA) + "/drawings/lo-drawing.xls");
    AnsiString Comment;
    ASSERT_TRUE(Grid->IsComment(1, 0, Comment));
    EXPECT_EQ(Comment, "First prize\nred one");
    EXPECT_TRUE(Grid->IsComment(2, 1, Comment));
    EXPECT_FALSE(Grid->IsComment(0, 0, Comment));
    for (Integer R = 0; R < Grid->RowCount(); ++R)
        for (Integer C = 0; C < Grid->ColCount(); ++C)
            EXPECT_EQ(Grid->GetPicture(C, R), nullptr) << C << "," << R;
    EXPECT_EQ(Grid->GetWideCells(1, 0), u"Bicycle");

    // python3-xlwt: bitmaps of 3 x 2 and 2 x 2 pixels at B3 and D6, kept the older way.
    IO->XLSImport(std::string(DRAWMERE_TEST_DATA) + "/drawings/xlwt-bitmap.xls");
    struct Pic {
        Integer Col, Row, Width, Height;
    };
    for (Pic P : {Pic{1, 2, 3, 2}, Pic{3, 5, 2, 2}}) {
        SCOPED_TRACE(std::to_string(P.Col) + "," + std::to_string(P.Row));
        TPicture* Got = Grid->GetPicture(P.Col, P.Row);
        ASSERT_NE(Got, nullptr);
        EXPECT_NEAR(Got->Width(), P.Width, 1);
        EXPECT_NEAR(Got->Height(), P.Height, 1);
    }
    EXPECT_GE(Grid->RowCount(), 7);
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
}

TEST_F(XlsGridBridgePictures, APictureKeepsItsJpegBytesAndStandsWhereItsCellAlignsIt)
{
    TBitmap Source;
    Source.SetSize(10, 8);
    Source.Canvas()->Brush()->SetColor(clBlue);
    Source.Canvas()->FillRect(TRect{0, 0, 10, 8});
    TJPEGImage Jpeg;
    Jpeg.Assign(&Source);
    TMemoryStream Bytes;
    Jpeg.SaveToStream(&Bytes);

    struct Case {
        TCellHAlign H;
        TCellVAlign V;
        bool Right, Bottom; // the corner in the cell's far half
        Integer Hidden;     // a real column hidden left of the picture's, -1 for none
    };
    const Case Cases[] = {
        {haLeft, vaTop, false, false, -1},
        {haRight, vaBottom, true, true, -1},
        {haRight, vaTop, true, false, -1},
        {haRight, vaBottom, true, true, 1},
    };
    Grid->SetColCount(4);
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.H) + "," + std::to_string(C.V) + " hidden " + std::to_string(C.Hidden));
        if (C.Hidden >= 0)
            Grid->HideColumn(C.Hidden);
        // The picture stands in shown column 1, whatever its real column; the next one is narrow.
        Grid->SetColWidths(1, 120);
        Grid->SetColWidths(2, 20);
        Grid->SetRowHeights(1, 60);
        const Integer Real = Grid->RealColIndex(1);
        TPicture Pic;
        Pic.SetGraphic(&Jpeg);
        Grid->AddPicture(Real, 1, &Pic, false, noStretch, 0, C.H, C.V);
        const std::string Path = Dir.File("aligned.xls");
        IO->Options()->ExportOverwrite = omAlways;
        IO->XLSExport(Path);
        Grid->RemovePicture(Real, 1);
        if (C.Hidden >= 0)
            Grid->UnHideColumn(C.Hidden);

        TXLSFile F(nullptr);
        F.Connect();
        F.OpenFile(Path);
        F.SetActiveSheet(1);
        ASSERT_EQ(F.GetPicturesCount(0), 1);
        TMemoryStream Got;
        TXlsImgTypes Type = xli_Unknown;
        TClientAnchor A;
        F.GetPicture(0, 0, &Got, Type, A);
        EXPECT_EQ(Type, xli_Jpeg);
        ASSERT_EQ(Got.Size(), Bytes.Size());
        EXPECT_EQ(std::memcmp(Got.Memory(), Bytes.Memory(), static_cast<size_t>(Bytes.Size())), 0);
        EXPECT_EQ(A.StartCol, 2);
        EXPECT_EQ(A.StartRow, 2);
        EXPECT_EQ(A.StartColOffset > 512, C.Right) << A.StartColOffset;
        EXPECT_EQ(A.StartRowOffset > 128, C.Bottom) << A.StartRowOffset;
        F.CloseFile();
        F.Disconnect();
    }
}

TEST_F(XlsGridBridgePictures, TheCommentBoxSizeIsAskedWithTheCommentsText)
{
    Grid->AddComment(2, 1, "one\r\ntwo\rthree");
    std::vector<std::u16string> Asked;
    IO->OnGetCommentBoxSize = [&](TObject*, const WideString& Comment, Integer& Height, Integer& Width) {
        EXPECT_EQ(Height, 75);
        EXPECT_EQ(Width, 130);
        Asked.push_back(Comment);
        Width = 300;
    };
    const std::string Path = Dir.File("note.xls");
    IO->XLSExport(Path);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], u"one\ntwo\nthree");
    TXLSFile F(nullptr);
    F.Connect();
    F.OpenFile(Path);
    F.SetActiveSheet(1);
    EXPECT_EQ(F.GetCellComment(2, 3), u"one\ntwo\nthree");
    F.CloseFile();
    F.Disconnect();
}

TEST_F(XlsGridBridgePictures, AnImageListCellExportsItsImageWhenTheListHasIt)
{
    TImageList Images(nullptr);
    Images.SetWidth(12);
    Images.SetHeight(14);
    TBitmap Strip;
    Strip.SetSize(12, 14);
    Strip.Canvas()->Brush()->SetColor(clGreen);
    Strip.Canvas()->FillRect(TRect{0, 0, 12, 14});
    Images.Add(&Strip, nullptr);
    Grid->SetGridImages(&Images);
    Grid->CreateCellGraphic(0, 1)->SetImageIdx(0, haLeft, vaTop);
    Grid->CreateCellGraphic(1, 1)->SetImageIdx(5, haLeft, vaTop); // not in the list: no picture
    const std::string Path = Dir.File("images.xls");
    IO->XLSExport(Path);
    Grid->SetGridImages(nullptr);

    TXLSFile F(nullptr);
    F.Connect();
    F.OpenFile(Path);
    F.SetActiveSheet(1);
    ASSERT_EQ(F.GetPicturesCount(0), 1);
    TMemoryStream Got;
    TXlsImgTypes Type = xli_Unknown;
    TClientAnchor A;
    F.GetPicture(0, 0, &Got, Type, A);
    EXPECT_EQ(Type, xli_Jpeg);
    EXPECT_EQ(A.StartCol, 1);
    EXPECT_EQ(A.StartRow, 2);
    F.CloseFile();
    F.Disconnect();
}

namespace {

// A JPEG of Side x Side, blocks of colours changing across it (a photo's work for the decoder).
std::vector<std::uint8_t> BlockyJpeg(Integer Side)
{
    TBitmap B;
    B.SetSize(Side, Side);
    for (Integer y = 0; y < Side; y += 16)
        for (Integer x = 0; x < Side; x += 16) {
            B.Canvas()->Brush()->SetColor(RGB((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256));
            B.Canvas()->FillRect(TRect{x, y, x + 16, y + 16});
        }
    return SaveJpeg(B.Handle(), 90);
}

// A sheet with "Prize" in A1 and Count pictures of the same JPEG, one to a cell from row 2 on.
void WriteSheetOfPictures(const std::string& Path, const std::vector<std::uint8_t>& Jpeg, Integer Count)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(1);
    F.SetActiveSheet(1);
    F.SetCellValue(1, 1, TXlsVariant::FromString(u"Prize"));
    for (Integer i = 0; i < Count; ++i) {
        TImageProperties P;
        P.StartCol = 1 + i % 10;
        P.EndCol = P.StartCol;
        P.StartRow = 2 + i / 10;
        P.EndRow = P.StartRow;
        F.AddImage(ByteArray(Jpeg.begin(), Jpeg.end()), xli_Jpeg, P, at_MoveAndDontResize);
    }
    TMemoryStream Out;
    F.Save(false, "", nullptr, nullptr, &Out);
    Out.SaveToFile(Path);
}

Integer PicturesIn(TDidAririzEvar* Grid)
{
    Integer N = 0;
    for (Integer R = 0; R < Grid->RowCount(); ++R)
        for (Integer C = 0; C < Grid->ColCount(); ++C)
            N += Grid->GetPicture(C, R) != nullptr;
    return N;
}

} // namespace

// Each picture of a sheet is decoded once, only as large as the cell it is drawn in: the sheet's
// pictures together hold less than one of them decoded whole, and cost no more than one whole
// decode each.
TEST_F(XlsGridBridgePictures, EachPictureIsDecodedOnceAndOnlyAsLargeAsItIsDrawn)
{
    constexpr Integer Side = 1024, Count = 6;
    const std::vector<std::uint8_t> Jpeg = BlockyJpeg(Side);
    PictureReaderTally() = PictureTally{};
    DeleteObject(LoadJpeg(Jpeg.data(), Jpeg.size()));
    const std::int64_t Whole = PictureReaderTally().Work;

    const std::string Path = Dir.File("six.xls");
    WriteSheetOfPictures(Path, Jpeg, Count);
    Grid->SetColCount(12);
    Grid->SetRowCount(4);
    PictureReaderTally() = PictureTally{};
    IO->XLSImport(Path);
    const PictureTally T = PictureReaderTally();
    EXPECT_EQ(PicturesIn(Grid), Count);
    EXPECT_TRUE(IO->PicturesLeftOut().empty());
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
    EXPECT_LE(T.Work, Count * Whole + Count * Whole / 4) << "a picture decoded more than once";
    EXPECT_LT(T.MostBytes, std::int64_t(Side) * Side * 4 / 2) << "pictures decoded larger than drawn";
    EXPECT_EQ(T.Refused, 0);
}

// The pictures of a sheet share one budget: those past it are left out, each with a message, and
// the cells and the pictures before them are read.
TEST_F(XlsGridBridgePictures, PicturesPastTheImportsBudgetAreLeftOutWithAMessage)
{
    // A flat grey arithmetic-coded picture of 4096 x 4096: a small file, priced as the whole picture it is.
    hostile::JpegKind Kind;
    Kind.Arith = true;
    Kind.Side = 4096;
    Kind.Flat = true;
    const std::vector<std::uint8_t> Jpeg = hostile::MakeJpeg(Kind).Data;
    PictureReaderTally() = PictureTally{};
    DeleteObject(LoadJpeg(Jpeg.data(), Jpeg.size(), 64, 20, PictureBudget{}));
    const std::int64_t One = PictureReaderTally().Work;
    const std::int64_t Budget = TDozAzevIzaroIO::ImportPicturesBudget().Work;
    ASSERT_GT(One, 0);
    const Integer Count = static_cast<Integer>(Budget / One + 3);
    ASSERT_LE(Count, 60) << "the picture costs too little to reach the budget in a small sheet";
    RecordProperty("pictures", Count);

    const std::string Path = Dir.File("many.xls");
    WriteSheetOfPictures(Path, Jpeg, Count);
    Grid->SetColCount(12);
    Grid->SetRowCount(Count / 10 + 4);
    PictureReaderTally() = PictureTally{};
    IO->XLSImport(Path);
    const Integer Read = PicturesIn(Grid);
    EXPECT_GE(Read, 1);
    EXPECT_LT(Read, Count);
    ASSERT_EQ(static_cast<Integer>(IO->PicturesLeftOut().size()), Count - Read);
    for (const AnsiString& Why : IO->PicturesLeftOut())
        EXPECT_NE(Why.find("left out"), AnsiString::npos) << Why;
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
    EXPECT_LE(PictureReaderTally().Work, Budget);
}

// A picture refused during its read, for its cost or for damage found part way, is left out, and
// the work its read did counts to the sheet's budget like any other picture's: copies of it cannot
// cost the import without bound.
TEST_F(XlsGridBridgePictures, APictureRefusedDuringItsReadCountsItsWorkToTheSheet)
{
    for (bool Damaged : {false, true}) {
        SCOPED_TRACE(Damaged ? "a second frame before its last scan" : "scans costing past its budget");
        hostile::JpegKind Kind;
        Kind.Arith = true;
        Kind.Side = 1024;
        Kind.Flat = true;
        Kind.Script = hostile::JpegScript::AcRepeatedRefineLast;
        Kind.Repeats = Damaged ? 4 : 40;
        std::vector<std::uint8_t> Jpeg = hostile::MakeJpeg(Kind).Data;
        if (Damaged) {
            // The frame's header again before the last scan (the DC refinement, which even an
            // eighth of the picture needs): met only once the scans before have been read.
            size_t LastScan = 0;
            for (size_t i = 2; i + 1 < Jpeg.size(); ++i)
                if (Jpeg[i] == 0xFF && Jpeg[i + 1] == 0xDA)
                    LastScan = i;
            for (size_t i = 2; i + 4 < Jpeg.size(); ++i)
                if (Jpeg[i] == 0xFF && (Jpeg[i + 1] == 0xCA || Jpeg[i + 1] == 0xC2)) {
                    const size_t Length = 2 + (size_t(Jpeg[i + 2]) << 8 | Jpeg[i + 3]);
                    const std::vector<std::uint8_t> Frame(Jpeg.begin() + i, Jpeg.begin() + i + Length);
                    ASSERT_GT(LastScan, i);
                    Jpeg.insert(Jpeg.begin() + LastScan, Frame.begin(), Frame.end());
                    break;
                }
        }
        PictureReaderTally() = PictureTally{};
        EXPECT_THROW(DeleteObject(LoadJpeg(Jpeg.data(), Jpeg.size(), 64, 20, PictureBudget{})),
                     EInvalidGraphic);
        const std::int64_t One = PictureReaderTally().Work;
        ASSERT_GT(One, 0);

        constexpr Integer Count = 6;
        const std::string Path = Dir.File(Damaged ? "damaged.xls" : "costly.xls");
        WriteSheetOfPictures(Path, Jpeg, Count);
        Grid->SetColCount(12);
        Grid->SetRowCount(4);
        PictureReaderTally() = PictureTally{};
        IO->XLSImport(Path);
        EXPECT_EQ(PicturesIn(Grid), 0);
        EXPECT_EQ(static_cast<Integer>(IO->PicturesLeftOut().size()), Count);
        EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
        EXPECT_GE(PictureReaderTally().Work, Count * One / 2) << "the refused reads' work was not counted";
    }
}

// A picture of a kind the grid does not show (PNG) is left out with a message, not silently; the
// JPEG picture beside it is shown.
TEST_F(XlsGridBridgePictures, APictureOfAKindNotShownIsLeftOutWithAMessage)
{
    TBitmap Small;
    Small.SetSize(16, 16);
    const std::vector<std::uint8_t> Png = SavePng(Small.Handle());
    const std::vector<std::uint8_t> Jpeg = SaveJpeg(Small.Handle(), 90);
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(1);
    F.SetActiveSheet(1);
    F.SetCellValue(1, 1, TXlsVariant::FromString(u"Prize"));
    TImageProperties P;
    P.StartCol = P.EndCol = 1;
    P.StartRow = P.EndRow = 2;
    F.AddImage(ByteArray(Png.begin(), Png.end()), xli_Png, P, at_MoveAndDontResize);
    P.StartCol = P.EndCol = 2;
    F.AddImage(ByteArray(Jpeg.begin(), Jpeg.end()), xli_Jpeg, P, at_MoveAndDontResize);
    TMemoryStream Out;
    F.Save(false, "", nullptr, nullptr, &Out);
    const std::string Path = Dir.File("png.xls");
    Out.SaveToFile(Path);

    Grid->SetColCount(4);
    Grid->SetRowCount(4);
    IO->XLSImport(Path);
    EXPECT_EQ(PicturesIn(Grid), 1);
    ASSERT_EQ(IO->PicturesLeftOut().size(), 1u);
    EXPECT_NE(IO->PicturesLeftOut()[0].find("column 1 was left out"), AnsiString::npos)
        << IO->PicturesLeftOut()[0];
}

// Small pictures anchored over large ranges: each is drawn at its anchor's size only while the
// sheet's drawn pictures together fit what they may hold; the others are left out, each with a
// message, before they are read.
TEST_F(XlsGridBridgePictures, PicturesDrawnLargerThanTheSheetMayHoldAreLeftOut)
{
    TBitmap Small;
    Small.SetSize(16, 16);
    const std::vector<std::uint8_t> Jpeg = SaveJpeg(Small.Handle(), 90);
    constexpr Integer Count = 6;
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(1);
    F.SetActiveSheet(1);
    F.SetCellValue(1, 1, TXlsVariant::FromString(u"Prize"));
    for (Integer i = 0; i < Count; ++i) {
        TImageProperties P;
        P.StartCol = 1 + i;
        P.EndCol = P.StartCol + 60;
        P.StartRow = 2;
        P.EndRow = 300;
        F.AddImage(ByteArray(Jpeg.begin(), Jpeg.end()), xli_Jpeg, P, at_MoveAndDontResize);
    }
    TMemoryStream Out;
    F.Save(false, "", nullptr, nullptr, &Out);
    const std::string Path = Dir.File("large.xls");
    Out.SaveToFile(Path);

    Grid->SetColCount(70);
    Grid->SetRowCount(310);
    IO->XLSImport(Path);
    std::int64_t Pixels = 0;
    Integer Read = 0;
    for (Integer R = 0; R < Grid->RowCount(); ++R)
        for (Integer C = 0; C < Grid->ColCount(); ++C)
            if (TPicture* B = Grid->GetPicture(C, R)) {
                ++Read;
                Pixels += std::int64_t(B->Width()) * B->Height();
            }
    EXPECT_GE(Read, 1);
    EXPECT_LT(Read, Count);
    EXPECT_LE(Pixels, TDozAzevIzaroIO::ImportDrawnPixels());
    EXPECT_EQ(static_cast<Integer>(IO->PicturesLeftOut().size()), Count - Read);
}
