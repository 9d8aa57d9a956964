/*
 * Tests for the Vu drawing objects and their resource table. A shared Scene builds one object for
 * each id from 0 to 19; its table holds the pen, brush and font those objects use. The tests save
 * the table first and then each object, and load them back in the same order, calling EndLoad only
 * after every object is loaded. They also compare stored key text, check moving and copy-on-write
 * of pens, and draw on bitmaps at several resolutions. One test prints to a PDF file printer and
 * reads the result with pdfinfo and pdftotext; another counts JPEG decodes.
 */
#include "print/VuObjects.h"

#include "platform/forms/Jpeg.h"
#include "platform/forms/Printers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Colors.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A table with one pen, brush and font and a small picture, and one object of every id.
struct Scene {
    // Objects created with &Table refer to its pens, brushes and fonts through the indexes that
    // AddPen, AddBrush and AddFont return.
    TVuResourceTable Table;
    // Each object is released through Free, not delete, by a deleter held as a plain function
    // pointer; the captureless lambdas below convert to that type.
    std::vector<std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)>> Objects;
    // A 4x4 bitmap filled with 0xFF0000, which the drawing test reads back as blue at the centre
    // of object 13.
    std::unique_ptr<TBitmap> Picture{New<TBitmap>()};

    Scene()
    {
        TVuPen Pen;
        Pen.SetWidth(8);
        Pen.SetColor(0x0000FF);
        TVuBrush Brush;
        Brush.SetColor(0x00FF00);
        TVuFont Font;
        Font.SetName("Arial");
        Font.SetSize(12);
        Picture->SetSize(4, 4);
        Picture->Canvas()->Brush()->SetColor(0xFF0000);
        Picture->Canvas()->FillRect(TRect{0, 0, 4, 4});
        // Ids 0 to 19 cover every object kind, since the round-trip test expects id 20 to give
        // nullptr. UserID 100+Id makes each object's stored text different.
        for (Integer Id = 0; Id < 20; ++Id) {
            TVuBaseObject* O = CreateVuObject(Id, &Table);
            O->UserID = 100 + Id;
            // The casts are not exclusive: an object of several of these classes gets each
            // matching setting. The round-trip test expects the repeated AddPen calls to leave a
            // single pen entry.
            if (auto* S = dynamic_cast<TVuOutlineShape*>(O))
                S->SetPen(Table.AddPen(&Pen));
            if (auto* S = dynamic_cast<TVuSolidShape*>(O))
                S->SetBrush(Table.AddBrush(&Brush));
            if (auto* T = dynamic_cast<TVuBaseTextObject*>(O)) {
                T->SetFont(Table.AddFont(&Font));
                // Id 0 gets page placeholders. The print test draws it as page 2 of 7 and looks
                // for "Page 2 of 7".
                T->SetCaption(Id == 0 ? "Page {PAGE} of {NUMPAGES}" : "Boxed prize text");
            }
            // Each object in its own band of the page, 0.5 inch high.
            Extended Top = 0.2 + 0.5 * Id;
            if (auto* S = dynamic_cast<TVuBaseSolidShape*>(O))
                S->SetCoords(vuInches, VuRect(0.5, Top, 3, Top + 0.4));
            if (auto* C = dynamic_cast<TVuComplexShape*>(O))
                C->SetCoords(vuInches, VuComplexCoords(0.5, Top, 3, Top + 0.4, 3, Top, 0.5, Top));
            // Only id 4 gets a 0.1-inch X3/Y3.
            if (auto* R = dynamic_cast<TVuSemiComplexShape*>(O); R && Id == 4) {
                R->SetX3(vuInches, 0.1);
                R->SetY3(vuInches, 0.1);
            }
            if (auto* P = dynamic_cast<TVuPolyBaseObject*>(O))
                P->SetPoints(vuInches, {{0.5, Top}, {1.5, Top + 0.4}, {2.5, Top}, {3, Top + 0.4}});
            if (auto* P = dynamic_cast<TVuPathObject*>(O))
                P->PathType = vuCloseFigure;
            // Clip objects cover the whole 8x11-inch page; DrawAll never draws them.
            if (auto* C = dynamic_cast<TVuBaseClipObject*>(O))
                C->SetClipRect(VuRect(0, 0, 8, 11));
            if (auto* C = dynamic_cast<TVuClipRoundRectObject*>(O))
                C->SetCornerSize(VuPoint(0.25, 0.125));
            if (auto* G = dynamic_cast<TVuGraphicObject*>(O))
                G->SetGraphic(Picture.get());
            if (auto* B = dynamic_cast<TVuTextBoxObject*>(O)) {
                B->SetAlignment(taCenter);
                B->SetVertAlignment(vuMiddle);
                B->SetPadding(0.05);
                B->SetTextHeight(0.3);
            }
            Objects.emplace_back(O, [](TVuBaseObject* P) { P->Free(); });
        }
    }

    // Draws every object except clip and path objects, in creation order. Page and Pages feed the
    // page placeholders, and Ppi is used for both axes.
    void DrawAll(TCanvas* Canvas, Integer Ppi, Integer Page = 1, Integer Pages = 1)
    {
        TVuObjectDrawData D{Page, Ppi, Ppi, Pages, false};
        for (auto& O : Objects)
            if (!dynamic_cast<TVuBaseClipObject*>(O.get()) && !dynamic_cast<TVuPathObject*>(O.get()))
                O->Draw(Canvas, D);
    }
};

// Objects are compared by the key text they save, not by their fields.
AnsiString Stored(TVuBaseObject* O)
{
    TVuValueList L;
    O->SaveToValueList(&L);
    return L.Text();
}

TEST(VuObjects, EveryObjectSavesAndLoadsBackEqual)
{
    Scene S;
    TMemoryStream Doc;
    // Stream layout: the resource table, then each object in turn. The reader below takes an
    // integer id before each object's LoadFromStream, so SaveToStream writes the id first.
    S.Table.SaveToStream(&Doc);
    for (auto& O : S.Objects)
        O->SaveToStream(&Doc);

    // The table is loaded before any object, so the pen, brush and font indexes the objects read
    // can be checked against it.
    Doc.SetPosition(0);
    TVuResourceTable Back;
    Back.LoadFromStream(&Doc);
    std::vector<std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)>> Loaded;
    for (auto& O : S.Objects) {
        Integer Id = Doc.ReadInteger();
        // Ids must come back in the order they were written; any other id means the stream is out
        // of step, so the test stops.
        ASSERT_EQ(O->ObjectID(), Id);
        Loaded.emplace_back(CreateVuObject(Id, &Back), [](TVuBaseObject* P) { P->Free(); });
        Loaded.back()->LoadFromStream(&Doc);
        EXPECT_EQ(Stored(O.get()), Stored(Loaded.back().get())) << Id;
    }
    // EndLoad runs after the last object. The reference counts are compared only after this call.
    Back.EndLoad();
    // Every loaded object holds its reference: 18 objects share the one pen.
    EXPECT_EQ(1, Back.Pens()->Count());
    EXPECT_EQ(S.Table.Pens()->RefCount(0), Back.Pens()->RefCount(0));
    // and gives it back when it goes: the last one takes the pen with it.
    Loaded.clear();
    EXPECT_EQ(0, Back.Pens()->Count());
    // Ids outside 0 to 19 create nothing.
    EXPECT_EQ(nullptr, CreateVuObject(20, &Back));
    EXPECT_EQ(nullptr, CreateVuObject(-1, &Back));
}

TEST(VuObjects, StoredKeys)
{
    TVuResourceTable T;
    TVuFont F;
    // Each case gives an id, a setter run on a fresh object, and the exact text expected. Every
    // text begins with two empty lines, and UI=-1 is an unset UserID.
    struct Case {
        Integer Id;
        std::function<void(TVuBaseObject*)> Set;
        const char* Text;
    } Cases[] = {
        {0, [&](TVuBaseObject* O) { static_cast<TVuTextObject*>(O)->SetFont(T.AddFont(&F)); },
         "\r\n\r\nID=0\r\nUI=-1\r\nCR=-1000,-1000,-1000,-1000\r\nXY=0,0\r\nF=0\r\n"},
        {14, [&](TVuBaseObject* O) { static_cast<TVuTextBoxObject*>(O)->SetFont(T.AddFont(&F)); },
         "\r\n\r\nID=14\r\nUI=-1\r\nCR=-1000,-1000,-1000,-1000\r\nXY=0,0\r\nF=0\r\nXY2=0,0\r\nTP=0.000\r\n"
         "TH=0.000\r\n"},
        {16,
         [](TVuBaseObject* O) {
             // Points are stored in thousandths of an inch. 0.0625 inch is stored as 62, so the
             // value is cut, not rounded to 63.
             static_cast<TVuPolylineObject*>(O)->SetPoints(vuInches, {{1, 2}, {3, 4}, {0.0625, 0}});
         },
         "\r\n\r\nID=16\r\nUI=-1\r\nSZ=3\r\nXY0=1000,2000\r\nXY1=3000,4000\r\nXY2=62,0\r\n"},
        {8, [](TVuBaseObject*) {}, "\r\n\r\nID=8\r\nUI=-1\r\nPT=0\r\n"},
        {11,
         [](TVuBaseObject* O) { static_cast<TVuClipRoundRectObject*>(O)->SetClipRect(VuRect(1, 1, 2, 2)); },
         "\r\n\r\nID=11\r\nUI=-1\r\nXY=1000,1000,2000,2000\r\nXY3=0,0\r\n"},
    };
    for (const Case& C : Cases) {
        std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)> O(CreateVuObject(C.Id, &T),
                                                                   [](TVuBaseObject* P) { P->Free(); });
        C.Set(O.get());
        EXPECT_EQ(C.Text, Stored(O.get())) << C.Id;
    }

    // A text object's font index must name a font.
    TVuValueList L;
    // The table holds one font, at index 0, so F=3 names no entry and loading throws EListError.
    L.SetText("\r\n\r\nID=0\r\nF=3\r\n");
    TVuTextObject Text(&T);
    EXPECT_THROW(Text.LoadFromValueList(&L), EListError);
    // A point count beyond the stored lines is refused.
    L.SetText("SZ=100000000\r\n");
    TVuPolygonObject Poly(&T);
    EXPECT_THROW(Poly.LoadFromValueList(&L), EConvertError);
}

TEST(VuObjects, MovingAndCopyOnWrite)
{
    TVuResourceTable T;
    TVuRoundRectShape R(&T);
    R.SetCoords(vuInches, VuRect(1, 1, 2, 2));
    R.SetX3(vuInches, 0.25);
    // 25.4 mm is one inch, so the rectangle moves from 1..2 to 2..3 while the X3 corner size stays
    // 0.25.
    R.OffsetObject(25.4, 25.4, vuMillimeters);
    EXPECT_TRUE(EqualVuRects(VuRect(2, 2, 3, 3), R.GetCoords(vuInches)));
    EXPECT_DOUBLE_EQ(0.25, R.GetX3(vuInches));

    TVuArcShape A(&T);
    // Millimetres are read back in inches: 50.8 mm is 2 inches and 254 mm is 10.
    A.SetCoords(vuMillimeters, VuComplexCoords(25.4, 50.8, 0, 0, 0, 0, 0, 254));
    EXPECT_DOUBLE_EQ(2, A.GetCoords(vuInches).Y);
    EXPECT_DOUBLE_EQ(10, A.GetY4(vuInches));

    TVuTextObject Txt(&T);
    Txt.SetClipRect(vuInches, VuRect(0, 0, 1, 1));
    // Offsetting moves the text position but leaves its clip rectangle where it was.
    Txt.OffsetObject(1, 1, vuInches);
    EXPECT_DOUBLE_EQ(1, Txt.GetX(vuInches));
    EXPECT_TRUE(EqualVuRects(VuRect(0, 0, 1, 1), Txt.GetClipRect(vuInches)));

    // Copy on write: the shared pen is never changed in place.
    TVuPen Thin;
    Thin.SetWidth(1);
    TVuLineObject L1(&T), L2(&T);
    // Both lines add an equal pen, so they share one entry with a count of 2.
    L1.SetPen(T.AddPen(&Thin));
    L2.SetPen(T.AddPen(&Thin));
    TVuPen* Shared = L1.Pen();
    int Changes = 0;
    L1.OnChange = [&](TObject*) { ++Changes; };
    // GetPen gives a pen that may be written. Writing it moves L1 to a new entry and fires
    // OnChange once, while L2 keeps the old entry with its count down to 1.
    L1.GetPen()->SetWidth(4);
    EXPECT_EQ(1, Changes);
    EXPECT_EQ(4, L1.Pen()->Width());
    EXPECT_EQ(Shared, L2.Pen());
    EXPECT_EQ(1, Shared->Width());
    EXPECT_EQ(2, T.Pens()->Count());
    EXPECT_EQ(1, T.Pens()->RefCount(0));
    TVuLineObject NoPen(&T);
    // With no pen, GetPen throws. With no brush, GetBrush returns a brush of style bsClear.
    EXPECT_THROW(NoPen.GetPen(), EConvertError);
    TVuRectangleShape NoBrush(&T);
    EXPECT_EQ(bsClear, NoBrush.GetBrush()->Style());
}

TEST(VuObjects, DrawOnBitmapsAtAnyResolution)
{
    Scene S;
    // The bitmap is 3.5 x 10.5 inches at each resolution: wide enough for the 3-inch right edge
    // and tall enough for id 19's band.
    for (Integer Ppi : {96, 300}) {
        std::unique_ptr<TBitmap> B(New<TBitmap>());
        B->SetSize(Integer(3.5 * Ppi), Integer(10.5 * Ppi));
        B->Canvas()->Brush()->SetColor(clWhite);
        B->Canvas()->FillRect(TRect{0, 0, B->Width(), B->Height()});
        S.DrawAll(B->Canvas(), Ppi);
        // The rectangle (id 2) is filled green inside, the picture (13) blue.
        auto Centre = [&](Integer Id) {
            // Band top plus 0.2 is the middle of the 0.4-inch band, and 1.75 is halfway between
            // 0.5 and 3. For id 2 at 96 ppi that is pixel (168, 134).
            Extended Y = 0.2 + 0.5 * Id + 0.2;
            return B->Canvas()->Pixels(Integer(1.75 * Ppi), Integer(Y * Ppi));
        };
        EXPECT_EQ(0x00FF00u, Centre(2)) << Ppi;
        EXPECT_EQ(0x00FF00u, Centre(3)) << Ppi;
        EXPECT_EQ(0xFF0000u, Centre(13)) << Ppi;
        // Bounding boxes scale with the resolution.
        TVuRectPoints Box = S.Objects[2]->InheritsFrom<TVuVisibleObject>()
                                ? static_cast<TVuVisibleObject*>(S.Objects[2].get())
                                      ->BoundingRect(TVuObjectDrawData{1, Ppi, Ppi, 1, false})
                                : TVuRectPoints{};
        // A 2-pixel tolerance allows for rounding: 0.5 inch is 48 px at 96 ppi and 150 at 300.
        EXPECT_NEAR(0.5 * Ppi, Box.TopLeft.X, 2);
        EXPECT_NEAR(3 * Ppi, Box.BottomRight.X, 2);
    }
}

// A text object given no font draws with the canvas's font and is stored without one; what is
// saved that way must load again (as an object without a font), for both text classes.
TEST(VuObjects, TextWithoutAFontSavesAndLoads)
{
    // Ids 0 and 14 are the two text classes.
    for (Integer Id : {0, 14}) {
        TVuResourceTable Table;
        std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)> O(CreateVuObject(Id, &Table),
                                                                   [](TVuBaseObject* P) { P->Free(); });
        auto* T = static_cast<TVuBaseTextObject*>(O.get());
        T->SetCaption("No font given");
        TMemoryStream S;
        Table.SaveToStream(&S);
        O->SaveToStream(&S);
        S.SetPosition(0);
        TVuResourceTable Back;
        Back.LoadFromStream(&S);
        // The id precedes the object's data, so it must be consumed before LoadFromStream.
        ASSERT_EQ(Id, S.ReadInteger());
        std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)> L(CreateVuObject(Id, &Back),
                                                                   [](TVuBaseObject* P) { P->Free(); });
        ASSERT_NO_THROW(L->LoadFromStream(&S)) << Id;
        Back.EndLoad();
        auto* LT = static_cast<TVuBaseTextObject*>(L.get());
        EXPECT_EQ("No font given", LT->Caption()) << Id;
        // A text object stored without a font comes back without one, rather than pointing at a
        // table entry.
        EXPECT_EQ(nullptr, LT->Font()) << Id;
        EXPECT_EQ(Stored(O.get()), Stored(L.get())) << Id;
    }
    // A font index that names no entry is still a damaged stream.
    TVuResourceTable Table;
    TVuValueList List;
    // This list holds only a font index, and the table is empty.
    List.WriteIntValue("F", 3);
    std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)> O(CreateVuObject(0, &Table),
                                                               [](TVuBaseObject* P) { P->Free(); });
    EXPECT_THROW(O->LoadFromValueList(&List), EListError);
}

// The "to" shapes draw from their own first point: whatever the context's current point was
// left at by earlier drawing adds no line to them.
TEST(VuObjects, ToShapesStartAtTheirFirstPoint)
{
    // Ids 18 and 19 are the two "to" shapes.
    for (Integer Id : {18, 19}) {
        TVuResourceTable Table;
        TVuPen Pen;
        Pen.SetColor(clBlack);
        Pen.SetWidth(1);
        std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)> O(CreateVuObject(Id, &Table),
                                                                   [](TVuBaseObject* P) { P->Free(); });
        auto* P = static_cast<TVuPolyBaseObject*>(O.get());
        P->SetPen(Table.AddPen(&Pen));
        P->SetPoints(vuInches, {{1, 1}, {1.25, 1}, {1.75, 1}});
        std::unique_ptr<TBitmap> B(New<TBitmap>());
        B->SetSize(200, 200);
        B->Canvas()->Brush()->SetColor(clWhite);
        B->Canvas()->FillRect(TRect{0, 0, 200, 200});
        // This leaves the GDI current point at the bottom-left corner, as if earlier drawing had
        // ended there.
        MoveToEx(B->Canvas()->Handle(), 0, 199, nullptr); // where something else ended
        O->Draw(B->Canvas(), TVuObjectDrawData{1, 96, 96, 1, false});
        // At 96 ppi, pixel (96, 96) is the first point (1, 1) inch. X = 150 is about 1.56 inches,
        // between the second and third points.
        EXPECT_NE(0xFFFFFFu, B->Canvas()->Pixels(96, 96) & 0xFFFFFFu) << Id;  // its first point
        EXPECT_NE(0xFFFFFFu, B->Canvas()->Pixels(150, 96) & 0xFFFFFFu) << Id; // along it
        // Nothing between the old current point (0, 199) and the shape.
        int Stray = 0;
        // A line from (0, 199) to the first point at (96, 96) would cross this block of pixels.
        for (Integer X = 0; X < 90; ++X)
            for (Integer Y = 100; Y < 200; ++Y)
                Stray += (B->Canvas()->Pixels(X, Y) & 0xFFFFFFu) != 0xFFFFFFu;
        EXPECT_EQ(0, Stray) << Id;
    }
}

class VuObjectsPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A PDF printer writes each document into the temp folder at 600 dpi on A4. SetPrinter
        // returns the printer it replaces, which is deleted here.
        uitest::UsePrinters("[PDF]\nFolder=" + Folder.string() + "\nResolution=600\nPaper=A4\n");
        delete SetPrinter(new TPrinter);
    }
    // Swapping in nullptr hands back the printer SetUp installed, so it is deleted.
    void TearDown() override { delete SetPrinter(nullptr); }
    // The "Pages:" line of pdfinfo.
    static int PageCount(const std::string& Info)
    {
        size_t At = Info.find("Pages:");
        // Adding 6 skips "Pages:" and atoi skips the spaces after it. The result is -1 when the
        // line is absent.
        return At == std::string::npos ? -1 : std::atoi(Info.c_str() + At + 6);
    }
    uitest::TempFolder Temp{"drawmere-print"};
    // Folder is declared after Temp, so it is set from Temp's path once Temp exists, and SetUp can
    // use it.
    fs::path Folder = Temp.Path();
};

TEST_F(VuObjectsPrintTest, EveryObjectOnAFilePrinter)
{
    Scene S;
    // Only the page count and the text are checked below, not the arc.
    S.Objects[5]->Printable = false; // the arc stays on the screen only
    TPrinter* P = Printer();
    P->SetTitle("Objects");
    P->BeginDoc();
    TCanvas* C = P->Canvas();
    EXPECT_TRUE(IsPrinterCanvas(C));
    // The resolution comes from the printer canvas and is expected to match the configured 600.
    Integer Ppi = GetDeviceCaps(C->Handle(), LOGPIXELSX);
    EXPECT_EQ(600, Ppi);
    S.DrawAll(C, Ppi, 2, 7);
    P->EndDoc();
    // The file is named after the document title.
    fs::path Pdf = Folder / "Objects.pdf";
    ASSERT_TRUE(fs::exists(Pdf));
    // The path is quoted for the shell.
    std::string Info = uitest::CommandOutput("pdfinfo '" + Pdf.string() + "'");
    EXPECT_EQ(1, PageCount(Info)) << Info;
    std::string Text = uitest::CommandOutput("pdftotext -layout '" + Pdf.string() + "' -");
    EXPECT_NE(std::string::npos, Text.find("Page 2 of 7")) << Text;
    EXPECT_NE(std::string::npos, Text.find("Boxed prize text")) << Text;
}

} // namespace

namespace {

// A JPEG of Side x Side in one colour.
std::unique_ptr<TJPEGImage> PlainJpeg(Integer Side, TColor Colour)
{
    std::unique_ptr<TBitmap> Photo(New<TBitmap>());
    Photo->SetSize(Side, Side);
    Photo->Canvas()->Brush()->SetColor(Colour);
    Photo->Canvas()->FillRect(TRect{0, 0, Side, Side});
    // The bitmap is saved as JPEG bytes at quality 90, copied into a stream and rewound, so the
    // image is loaded from real JPEG data.
    const std::vector<std::uint8_t> File = SaveJpeg(Photo->Handle(), 90);
    TMemoryStream In;
    In.WriteBuffer(File.data(), static_cast<Integer>(File.size()));
    In.SetPosition(0);
    std::unique_ptr<TJPEGImage> Jpeg(New<TJPEGImage>());
    Jpeg->LoadFromStream(&In);
    return Jpeg;
}

} // namespace

// A JPEG picture on a page is decoded once, at its own size, and stretched by the canvas at every
// size and resolution the page is drawn at (never decoded again for a zoom or a printer's pixels);
// a change to the picture in place (loaded anew, painted through its bitmap) shows at the next paint.
TEST(VuObjects, APagesJpegIsDecodedOnceAndDrawnAsItIsNow)
{
    constexpr Integer Side = 256;
    std::unique_ptr<TJPEGImage> Jpeg = PlainJpeg(Side, clRed);
    TVuResourceTable Table;
    std::unique_ptr<TVuBaseObject, void (*)(TVuBaseObject*)> O(CreateVuObject(13, &Table),
                                                               [](TVuBaseObject* P) { P->Free(); });
    auto* G = static_cast<TVuGraphicObject*>(O.get());
    G->SetGraphic(Jpeg.get());
    G->SetCoords(vuInches, VuRect(0.25, 0.25, 1.25, 1.25));

    // The middle of the object, and a point outside it, as drawn at Ppi.
    auto Paint = [G](Integer Ppi) {
        std::unique_ptr<TBitmap> Page(New<TBitmap>());
        Page->SetSize(2 * Ppi, 2 * Ppi);
        G->DrawToCanvas(Page->Canvas(), TVuObjectDrawData{1, Ppi, Ppi, 1, false});
        // The object spans 0.25 to 1.25 inches, so its middle is at 0.75 inch and 1.5 inches lies
        // outside it. At 96 ppi those are pixels (72, 72) and (144, 144).
        return std::pair{ColorToRGB(Page->Canvas()->Pixels(Ppi * 3 / 4, Ppi * 3 / 4)),
                         ColorToRGB(Page->Canvas()->Pixels(Ppi * 3 / 2, Ppi * 3 / 2))};
    };
    // The tally is reset so it counts only the paints below.
    PictureReaderTally() = PictureTally{};
    // Seven paints, from 24 to 1200 ppi, with 96 repeated.
    for (Integer Ppi : {96, 48, 192, 600, 96, 1200, 24}) {
        SCOPED_TRACE("at " + std::to_string(Ppi) + " ppi");
        const auto [Middle, Outside] = Paint(Ppi);
        EXPECT_GT(GetRValue(Middle), 200) << std::hex << Middle;
        EXPECT_LT(GetBValue(Middle), 60) << std::hex << Middle;
        EXPECT_EQ(Outside, 0xFFFFFFu);
    }
    // One decode at most across all seven sizes.
    EXPECT_LE(PictureReaderTally().Reads, 1) << "decoded again for another size";
    // The bound is 256 x 256 x 4 x 2 = 524288 bytes: twice a 32-bit image at the picture's own
    // size.
    EXPECT_LE(PictureReaderTally().MostBytes, std::int64_t(Side) * Side * 4 * 2)
        << "decoded larger than itself";

    // Loaded anew in place: the page shows the new picture.
    auto* Own = dynamic_cast<TJPEGImage*>(G->Graphic());
    ASSERT_NE(Own, nullptr);
    {
        TMemoryStream Blue;
        PlainJpeg(Side, clBlue)->SaveToStream(&Blue);
        Blue.SetPosition(0);
        // New data goes into the same image object; the graphic object is not given a new one.
        Own->LoadFromStream(&Blue);
    }
    for (Integer Ppi : {24, 96}) {
        const TColor Middle = Paint(Ppi).first;
        EXPECT_GT(GetBValue(Middle), 200) << "at " << Ppi << " ppi: " << std::hex << Middle;
        EXPECT_LT(GetRValue(Middle), 60) << "at " << Ppi << " ppi: " << std::hex << Middle;
    }
    // Painted through its bitmap: so does the page.
    TBitmap* B = Own->Bitmap();
    B->Canvas()->Brush()->SetColor(clLime);
    B->Canvas()->FillRect(TRect{0, 0, Side, Side});
    for (Integer Ppi : {24, 96}) {
        const TColor Middle = Paint(Ppi).first;
        EXPECT_GT(GetGValue(Middle), 200) << "at " << Ppi << " ppi: " << std::hex << Middle;
        EXPECT_LT(GetBValue(Middle), 60) << "at " << Ppi << " ppi: " << std::hex << Middle;
    }
}
