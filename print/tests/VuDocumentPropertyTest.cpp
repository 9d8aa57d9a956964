// Random documents built through the public calls, saved, loaded and saved again.
//
// Every call gets values from the whole range of its type (zero sizes, empty pictures, NaN,
// infinities, the largest numbers, text with line breaks and escapes). A call either refuses
// with an error and leaves the document saving the very same bytes, or what it set reads back
// from the saved document (at the precision the stream keeps) and the loaded document saves
// byte for byte what was loaded.
//
// VU_PROPERTY_SEEDS sets how many documents are made (default 60), VU_PROPERTY_STEPS the calls
// per document (default 60).
#include "print/VuGridPrint.h"
#include "print/VuPageList.h"
#include "print/VuRtfFuncs.h"

#include "platform/forms/Jpeg.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An unset or empty variable gives Default. Any other text goes through atoi and is raised to at
// least 1, so "0" or "abc" gives 1.
int EnvCount(const char* Name, int Default)
{
    const char* V = std::getenv(Name);
    return V && *V ? std::max(1, std::atoi(V)) : Default;
}

// Saves the whole document to a memory stream and copies the bytes into a string, so two states
// can be compared byte for byte.
std::string Bytes(TVuPageList& D)
{
    TMemoryStream S;
    D.SaveToStream(&S);
    return std::string(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// ---- What the stream keeps, read through the getters ----

// A length as the stream keeps it: thousandths of an inch.
std::string Len(Extended X)
{
    // Non-finite values collapse to one marker, so NaN and both infinities compare equal on both
    // sides of a round trip.
    if (!std::isfinite(X))
        return "nonfinite";
    // Scaled to thousandths and rounded by VuRound, so 1.2345 in becomes the count for 1234.5.
    const Extended T = X * 1000;
    // Past 9e18, a count would not fit the long long cast below, so it prints as "huge".
    if (std::fabs(T) > 9e18L)
        return "huge";
    return std::to_string(static_cast<long long>(VuRound(T)));
}
// A number kept with three decimals.
std::string Ext(Extended X)
{
    // Finite values go through VuFormatExt. Non-finite ones share one marker.
    return std::isfinite(X) ? std::string(VuFormatExt(X)) : "nonfinite";
}
// A page length: three decimals (a page shorter than the shortest length that survives them is
// no page a document may hold).
std::string PageLen(Extended X)
{
    // The negated test also catches NaN. Zero, negative, NaN and infinite lengths all print the
    // same marker.
    if (!(X > 0) || !std::isfinite(X))
        return "bad page length";
    return Ext(X);
}
std::string Rect(const TVuRect& R)
{
    return Len(R.Left) + "," + Len(R.Top) + "," + Len(R.Right) + "," + Len(R.Bottom);
}
// The stream keeps bold, italic and underline of a font.
std::string Styles(TFontStyles S)
{
    // fsStrikeOut is left out, so a style drawn with it compares equal to the same style without
    // it.
    return std::string(S.Contains(fsBold) ? "b" : "") + (S.Contains(fsItalic) ? "i" : "") +
           (S.Contains(fsUnderline) ? "u" : "");
}

void DumpFont(std::ostream& O, TFont* F)
{
    O << " font " << F->Name() << "/" << F->Size() << "/" << F->Color() << "/" << int(F->Charset()) << "/"
      << Styles(F->Style());
}

// Writes one line per object. The casts are independent ifs, apart from the text/solid-shape pair,
// so an object gets every section whose class it matches.
void DumpObject(std::ostream& O, TVuBaseObject* Object)
{
    O << "  object " << Object->ObjectID() << " user " << Object->UserID;
    // Only a shape that has a pen prints one.
    if (auto* S = dynamic_cast<TVuOutlineShape*>(Object); S && S->Pen())
        O << " pen " << S->Pen()->Width() << "/" << S->Pen()->Color() << "/" << int(S->Pen()->Style()) << "/"
          << int(S->Pen()->Mode());
    if (auto* S = dynamic_cast<TVuSolidShape*>(Object); S && S->Brush())
        O << " brush " << S->Brush()->Color() << "/" << int(S->Brush()->Style());
    // A text object prints its caption, clip and position instead of the coords that other solid
    // shapes print.
    if (auto* T = dynamic_cast<TVuBaseTextObject*>(Object)) {
        O << " caption [" << T->Caption() << "] clip " << Rect(T->GetClipRect(vuInches)) << " at "
          << Len(T->GetX(vuInches)) << "," << Len(T->GetY(vuInches));
        if (TVuFont* F = T->Font())
            O << " vufont " << F->Name() << "/" << F->Size() << "/" << F->Color() << "/" << int(F->Charset())
              << "/" << Styles(F->Style()) << "/" << Ext(F->Angle());
        if (auto* B = dynamic_cast<TVuTextBoxObject*>(Object))
            O << " to " << Len(B->GetX2(vuInches)) << "," << Len(B->GetY2(vuInches)) << " pad "
              << Ext(B->Padding()) << " th " << Ext(B->TextHeight()) << " align " << int(B->Alignment())
              << "/" << int(B->VertAlignment()) << "/" << B->ClipText() << "/" << B->WordBreak();
    } else if (auto* S = dynamic_cast<TVuBaseSolidShape*>(Object)) {
        O << " coords " << Rect(S->GetCoords(vuInches));
    }
    if (auto* S = dynamic_cast<TVuSemiComplexShape*>(Object))
        O << " xy3 " << Len(S->GetX3(vuInches)) << "," << Len(S->GetY3(vuInches));
    if (auto* S = dynamic_cast<TVuComplexShape*>(Object))
        O << " xy4 " << Len(S->GetX4(vuInches)) << "," << Len(S->GetY4(vuInches));
    // For a picture it prints the graphic type, pixel size and emptiness, not pixels.
    if (auto* G = dynamic_cast<TVuGraphicObject*>(Object)) {
        O << " copy " << G->CopyMode << " pf " << int(G->PixelFormat);
        if (TGraphic* P = G->Graphic())
            O << " picture " << TVuGraphicList::GetGraphicType(P) << " " << P->Width() << "x" << P->Height()
              << (P->Empty() ? " empty" : "");
    }
    if (auto* P = dynamic_cast<TVuPolyBaseObject*>(Object)) {
        O << " points";
        for (const TVuPoint& Pt : P->GetPoints(vuInches))
            O << " " << Len(Pt.X) << "," << Len(Pt.Y);
    }
    if (auto* P = dynamic_cast<TVuPathObject*>(Object))
        O << " path " << int(P->PathType);
    if (auto* C = dynamic_cast<TVuBaseClipObject*>(Object))
        O << " cliprect " << Rect(C->ClipRect());
    if (auto* C = dynamic_cast<TVuClipRoundRectObject*>(Object))
        O << " corner " << Len(C->CornerSize().X) << "," << Len(C->CornerSize().Y);
    O << "\n";
}

// Renders the document through its getters at the precision the stream keeps. CheckRoundTrip
// compares this text between the built and the loaded document.
std::string Dump(TVuPageList& D)
{
    std::ostringstream O;
    O << "document " << int(D.Orientation()) << " " << PaperSizeToStr(D.PaperSize()) << " "
      << PageLen(D.DefaultPageSize().Width) << "x" << PageLen(D.DefaultPageSize().Height) << "\n";
    O << "margins " << Rect(D.Margins()->GetAsInches()) << " clip " << D.Margins()->ClipMargins() << " pen "
      << D.Margins()->Pen()->Color() << "/" << D.Margins()->Pen()->Width() << "/"
      << int(D.Margins()->Pen()->Style()) << "\n";
    // The header comes first, then the footer, each with its stored height.
    for (TVuHeaderFooter* Band :
         {static_cast<TVuHeaderFooter*>(D.Header()), static_cast<TVuHeaderFooter*>(D.Footer())}) {
        // A height set is kept as set, not as the automatic one.
        O << "band " << Band->Visible() << Band->ShowLine() << " height "
          << (Band->StoredHeight() == 0 ? std::string("automatic") : Ext(Band->StoredHeight())) << " pen "
          << Band->Pen()->Color() << "/" << Band->Pen()->Width() << "/" << int(Band->Pen()->Style());
        // Each band holds three captions, indexed 0 to 2.
        for (Integer I = 0; I < 3; ++I) {
            O << " [" << Band->Caption(I)->Caption() << "]";
            DumpFont(O, Band->Caption(I)->Font());
        }
        O << "\n";
    }
    // GetPage numbers pages from 1.
    for (Integer N = 1; N <= D.Count(); ++N) {
        TVuPage* P = D.GetPage(N);
        TVuPageRtfInfo* R = P->RtfInfo();
        O << "page " << N << " " << int(P->Orientation()) << " " << PageLen(P->PageSize().Width) << "x"
          << PageLen(P->PageSize().Height) << " bands " << P->ShowHeader << P->ShowFooter << " rtf "
          << R->Offset().X << "," << R->Offset().Y << " " << Rect(R->Margins()->GetAsInchRect()) << " "
          << R->C_WRT << "\n";
        // Rich text is dumped only when a rich edit is attached to the page.
        if (R->RichEdit())
            O << "  rich text " << GetRtfText(R->RichEdit()) << "\n";
        for (Integer I = 0; I < P->Count(); ++I)
            DumpObject(O, P->VuObject(I));
    }
    return O.str();
}

// ---- Values from the whole range of each type ----

class Values {
public:
    // All draws come from one mt19937 seeded here, so a seed repeats the same sequence of draws.
    explicit Values(unsigned Seed) : FRng(Seed) {}

    // Uniform over 0 to N - 1, so N must be at least 1.
    int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(FRng); }
    bool Chance(int Percent) { return Below(100) < Percent; }

    // Mostly ordinary lengths, the rest from the edges of what Extended holds.
    Extended Number()
    {
        // Besides zeros, tiny, huge and non-finite values, the table holds numbers just inside and
        // just past 2147483.647 and its negation.
        static const Extended Edges[] = {0.0L,
                                         -0.0L,
                                         0.0625L,
                                         0.0005L,
                                         1e-7L,
                                         2147483.647L,
                                         -2147483.647L,
                                         2147483.6475L,
                                         2147483.648L,
                                         -2147483.649L,
                                         1e7L,
                                         -3e9L,
                                         1e300L,
                                         -1e300L,
                                         std::numeric_limits<Extended>::max(),
                                         std::numeric_limits<Extended>::lowest(),
                                         std::numeric_limits<Extended>::denorm_min(),
                                         std::numeric_limits<Extended>::quiet_NaN(),
                                         std::numeric_limits<Extended>::infinity(),
                                         -std::numeric_limits<Extended>::infinity()};
        // 70% of draws are ordinary lengths in [-5, 15).
        if (Chance(70))
            return std::uniform_real_distribution<double>(-5, 15)(FRng);
        return Edges[Below(static_cast<int>(std::size(Edges)))];
    }
    Integer Int()
    {
        static const Integer Edges[] = {0,       1,     -1,        2147483,   2147484,      -2147484,
                                        1000000, 65536, INT32_MAX, INT32_MIN, INT32_MAX - 1};
        // 60% of draws fall in [-50, 149]. The rest come from the edge table.
        if (Chance(60))
            return Below(200) - 50;
        return Edges[Below(static_cast<int>(std::size(Edges)))];
    }
    TColor Color()
    {
        // Half the colors are random 24-bit values. Below(6) picks one of the six edge entries.
        static const TColor Edges[] = {0, 0xFFFFFF, clNone, 0x80000005, 0xFFFFFFFF, 0x7FFFFFFF};
        return Chance(50) ? static_cast<TColor>(FRng() & 0xFFFFFF) : Edges[Below(6)];
    }
    AnsiString Text()
    {
        // The explicit length 11 keeps the embedded NUL and the text after it. The other entries
        // cover line breaks, escapes, backslashes, braces, quotes and an empty string.
        static const std::string Texts[] = {"",
                                            std::string("nul\0inside", 11),
                                            "Prize",
                                            "a=b=c",
                                            "two\r\nlines",
                                            "cr\ronly",
                                            "lf\nonly",
                                            ("\x1B"
                                             "escape first"),
                                            "back\\slash\\n",
                                            "\xE7\x8D\x8E\xE5\x93\x81",
                                            "Page {PAGE} of {NUMPAGES}",
                                            " spaced ",
                                            "=",
                                            "\"quoted\",comma",
                                            "tab\there"};
        return Texts[Below(static_cast<int>(std::size(Texts)))];
    }
    // Picks one of the first six measurement values in enum order.
    TVuMeasurement Measurement() { return static_cast<TVuMeasurement>(Below(6)); }
    TFontStyles Style()
    {
        TFontStyles S;
        // Strikeout is drawn too, although Styles does not print it.
        for (TFontStyle F : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (Chance(40))
                S.Include(F);
        return S;
    }
    TVuRect VuRectValue() { return VuRect(Number(), Number(), Number(), Number()); }
    // Gives raw access to the generator for pixel colors.
    std::mt19937& Rng() { return FRng; }

private:
    std::mt19937 FRng;
};

// Pictures of every kind the document keeps, empty ones included.
std::unique_ptr<TGraphic> Picture(Values& V)
{
    // Cases 6 and 7 both reach the default, so small real bitmaps come up a quarter of the time.
    switch (V.Below(8)) {
    case 0:
        return std::unique_ptr<TGraphic>(New<TBitmap>());
    case 1: {
        std::unique_ptr<TBitmap> B(New<TBitmap>());
        // A zero-width bitmap with a height of 5.
        B->SetSize(0, 5);
        return B;
    }
    case 2:
        return std::unique_ptr<TGraphic>(New<TJPEGImage>());
    case 3:
        return std::unique_ptr<TGraphic>(New<TMetafile>());
    case 4: {
        std::unique_ptr<TMetafile> M(New<TMetafile>());
        M->SetWidth(20);
        M->SetHeight(10);
        {
            // The inner scope destroys the metafile canvas before M is returned.
            std::unique_ptr<TMetafileCanvas> C(New<TMetafileCanvas>(M.get(), nullptr));
            C->Rectangle(1, 1, 15, 8);
        }
        return M;
    }
    case 5: {
        std::unique_ptr<TBitmap> B(New<TBitmap>());
        // A 3 x 2 bitmap with one random pixel is converted into a JPEG through Assign.
        B->SetSize(3, 2);
        B->Canvas()->SetPixels(1, 1, static_cast<TColor>(V.Rng()() & 0xFFFFFF));
        std::unique_ptr<TJPEGImage> J(New<TJPEGImage>());
        J->Assign(B.get());
        return J;
    }
    default: {
        std::unique_ptr<TBitmap> B(New<TBitmap>());
        // The bitmap is 1 to 3 pixels on each side, at 24 or 8 bits per pixel.
        B->SetSize(1 + V.Below(3), 1 + V.Below(3));
        B->SetPixelFormat(V.Chance(50) ? pf24bit : pf8bit);
        B->Canvas()->SetPixels(0, 0, static_cast<TColor>(V.Rng()() & 0xFFFFFF));
        return B;
    }
    }
}

// ---- The calls ----

class DocumentBuilder {
public:
    // Both references must outlive the builder.
    DocumentBuilder(TVuPageList& D, Values& V) : FD(D), FV(V) {}

    // One call picked at random, with its values.
    std::string Step()
    {
        TVuCanvas* C = FD.Canvas();
        Values& V = FV;
        // The unit is drawn once per step, before the choice, including for calls that take no
        // measurement.
        const TVuMeasurement M = V.Measurement();
        // Cases 21 to 25 and the unnamed 36 to 39 all reach ChangeObject, so 9 picks in 42 change
        // an existing object.
        switch (V.Below(42)) {
        case 0:
            FD.AddPage();
            return "AddPage";
        case 1:
            // The index can be 0 to Count, one past the last page.
            FD.InsertPage(V.Below(FD.Count() + 1));
            return "InsertPage";
        case 2:
            // Deletes only when two or more pages exist. With a single page, the step changes
            // nothing.
            if (FD.Count() > 1)
                FD.DeletePage(V.Below(FD.Count()));
            return "DeletePage";
        case 3:
            // max keeps Below's argument at least 1. The pick is a 1-based page from 1 to Count.
            FD.SetCurrentPage(1 + V.Below(std::max(1, FD.Count())));
            return "SetCurrentPage";
        case 4:
            C->SetPenValues(V.Int(), V.Color(), static_cast<TPenStyle>(V.Below(int(psInsideFrame) + 1)));
            C->Pen()->SetMode(static_cast<TPenMode>(V.Below(int(pmNotXor) + 1)));
            return "SetPenValues";
        case 5:
            C->SetBrushValues(V.Color(), static_cast<TBrushStyle>(V.Below(int(bsDiagCross) + 1)));
            return "SetBrushValues";
        case 6:
            // The font name is Arial 80% of the time. Otherwise it comes from the edge texts,
            // including the empty name and the one holding a NUL.
            C->SetFontValues(V.Chance(20) ? V.Text() : AnsiString("Arial"), V.Int(), V.Color(), V.Style());
            // Any byte value can be a charset.
            C->Font()->SetCharset(static_cast<TFontCharset>(V.Below(256)));
            return "SetFontValues";
        case 7:
            C->SetFontHeight(V.Number(), M);
            return "SetFontHeight";
        case 8:
            // These three settings take effect on later drawing calls, not on objects already
            // recorded.
            C->CoordsRelativeTo = static_cast<TVuCoordsRelative>(V.Below(4));
            C->TextBoxWordBreak = V.Chance(50);
            C->PictureCopyMode = V.Int();
            return "canvas settings";
        case 9:
            C->Line(V.Number(), V.Number(), V.Number(), V.Number(), M);
            return "Line";
        case 10:
            C->MoveTo(V.Number(), V.Number(), M);
            C->LineTo(V.Number(), V.Number(), M);
            return "MoveTo LineTo";
        case 11:
            C->Rectangle(V.Number(), V.Number(), V.Number(), V.Number(), M);
            return "Rectangle";
        case 12:
            C->Ellipse(V.Number(), V.Number(), V.Number(), V.Number(), M);
            return "Ellipse";
        case 13:
            C->RoundRect(V.Number(), V.Number(), V.Number(), V.Number(), V.Number(), V.Number(), M);
            return "RoundRect";
        case 14: {
            TVuComplexCoords K = VuComplexCoords(V.Number(), V.Number(), V.Number(), V.Number(), V.Number(),
                                                 V.Number(), V.Number(), V.Number());
            switch (V.Below(3)) {
            case 0:
                C->Arc(K, M);
                return "Arc";
            case 1:
                C->Chord(K, M);
                return "Chord";
            default:
                C->Pie(K, M);
                return "Pie";
            }
        }
        case 15: {
            TVuPolyPoints P;
            // The list holds 0 to 4 points, so empty and single-point lists reach every poly call.
            for (int I = V.Below(5); I > 0; --I)
                P.push_back(VuPoint(V.Number(), V.Number()));
            switch (V.Below(5)) {
            case 0:
                C->Polygon(P, M);
                break;
            case 1:
                C->Polyline(P, M);
                break;
            case 2:
                C->PolyBezier(P, M);
                break;
            case 3:
                C->PolylineTo(P, M);
                break;
            default:
                C->PolyBezierTo(P, M);
                break;
            }
            return "poly";
        }
        case 16: {
            TVuRect R = V.VuRectValue();
            // Half the time the text carries a clip rectangle. Otherwise it passes null.
            C->TextOutExt(V.Number(), V.Number(), V.Number(), V.Chance(50) ? &R : nullptr, V.Text(), M);
            return "TextOutExt";
        }
        case 17:
            // A bottom of 0 asks for a box sized to its text, the automatic case in VuCanvasTest.
            C->TextBoxExt(V.Number(), V.Number(), V.Number(), V.Chance(30) ? 0 : V.Number(), V.Number(),
                          V.Text(), static_cast<TAlignment>(V.Below(3)),
                          static_cast<TVuVertAlignment>(V.Below(3)), M);
            return "TextBoxExt";
        case 18: {
            // G is destroyed when this case ends, right after the call.
            auto G = Picture(V);
            C->StretchDraw(V.Number(), V.Number(), V.Number(), V.Number(), G.get(), M);
            return "StretchDraw";
        }
        case 19: {
            auto G = Picture(V);
            // The scale is 1 half the time, otherwise any number.
            C->Draw(V.Number(), V.Number(), G.get(), V.Chance(50) ? 1 : V.Number(), M);
            return "Draw";
        }
        case 20:
            // Path and clip calls come in any order, so EndPath or StrokeAndFillPath can arrive
            // with no path begun.
            switch (V.Below(6)) {
            case 0:
                C->BeginPath();
                break;
            case 1:
                C->EndPath();
                break;
            case 2:
                C->StrokeAndFillPath();
                break;
            case 3:
                C->RemoveClipRgn();
                break;
            case 4:
                C->SetClipRect(V.Number(), V.Number(), V.Number(), V.Number(), M);
                break;
            default:
                C->SetClipRoundRect(V.Number(), V.Number(), V.Number(), V.Number(), V.Number(), V.Number(),
                                    M);
                break;
            }
            return "path or clip";
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
            return ChangeObject(M);
        case 26:
            FD.SetOrientation(static_cast<TVuOrientation>(V.Below(2)));
            return "document SetOrientation";
        case 27:
            // The paper size can be any value up to Executive.
            FD.SetPaperSize(static_cast<TVuPaperSize>(V.Below(int(Executive) + 1)));
            return "SetPaperSize";
        case 28:
            FD.SetPageSize(V.Number(), V.Number(), M);
            return "document SetPageSize";
        case 29:
            // With no active page, the step changes nothing but still reports its name.
            if (TVuPage* P = FD.ActivePage()) {
                if (V.Chance(50))
                    P->SetOrientation(static_cast<TVuOrientation>(V.Below(2)));
                else
                    P->SetPageSize(VuSize(V.Number(), V.Number()));
                P->ShowHeader = V.Chance(50);
                P->ShowFooter = V.Chance(50);
            }
            return "page size and bands";
        case 30:
            switch (V.Below(4)) {
            case 0:
                // Four ways into the margins: one side in unit M, a side by index as a Single, all
                // four as inches, or the bottom in twips from an integer.
                FD.Margins()->Left()->SetVuValue(M, V.Number());
                break;
            case 1:
                FD.Margins()->Values()->SetValue(V.Below(4), static_cast<Single>(V.Number()));
                break;
            case 2:
                FD.Margins()->SetAsInches(V.VuRectValue());
                break;
            default:
                FD.Margins()->Bottom()->SetAsTwips(V.Int());
                break;
            }
            FD.Margins()->SetClipMargins(V.Chance(50));
            return "margins";
        case 31: {
            // One TPen is handed to a band and to the margins, then destroyed at the end of the
            // case.
            std::unique_ptr<TPen> Pen(New<TPen>());
            Pen->SetWidth(V.Int());
            Pen->SetColor(V.Color());
            Pen->SetStyle(static_cast<TPenStyle>(V.Below(int(psInsideFrame) + 1)));
            (V.Chance(50) ? static_cast<TVuHeaderFooter*>(FD.Header()) : FD.Footer())->SetPen(Pen.get());
            FD.Margins()->SetPen(Pen.get());
            return "band and margin pens";
        }
        case 32:
        case 33: {
            // Header or footer, chosen at even odds.
            TVuHeaderFooter* Band = V.Chance(50) ? static_cast<TVuHeaderFooter*>(FD.Header()) : FD.Footer();
            switch (V.Below(5)) {
            case 0:
                Band->SetHeight(M, V.Number());
                break;
            case 1:
                Band->SetVisible(V.Chance(50));
                Band->SetShowLine(V.Chance(50));
                break;
            case 2:
                Band->Caption(V.Below(3))->SetCaption(V.Text());
                break;
            case 3: {
                TFont* F = Band->Caption(V.Below(3))->Font();
                // Size, style and color all go to the same caption font in one step.
                F->SetSize(V.Int());
                F->SetStyle(V.Style());
                F->SetColor(V.Color());
                break;
            }
            default:
                Band->Caption(V.Below(3))->Font()->SetName(V.Text());
                break;
            }
            return "band";
        }
        case 34:
        case 35:
            return ChangeRichText(M);
        case 40:
            return EdgeValue(M);
        case 41:
            return PrintGrid(M);
        default:
            return ChangeObject(M);
        }
    }

private:
    // The setters whose edges once saved what did not load back as set: band heights near the
    // stored precision, pages near no size at all, caption font sizes whose pixel height
    // overflows.
    std::string EdgeValue(TVuMeasurement M)
    {
        Values& V = FV;
        static const Extended Small[] = {1e-7L,   0.0001L, 0.0004L, 0.00049L,
                                         0.0005L, 0.0006L, 0.001L,  0.0015L};
        // Most values sit around 0.0005, half of the 0.001 step that three decimals keep, so some
        // reach the stream as zero and some do not.
        const Extended Tiny = V.Chance(80) ? Small[V.Below(static_cast<int>(std::size(Small)))] : V.Number();
        TVuHeaderFooter* Band = V.Chance(50) ? static_cast<TVuHeaderFooter*>(FD.Header()) : FD.Footer();
        switch (V.Below(4)) {
        case 0:
            // The unit is inches 70% of the time, so Tiny stays as small as drawn. Other units
            // scale it.
            Band->SetHeight(V.Chance(70) ? vuInches : M, Tiny);
            return "band height";
        case 1:
            if (TVuPage* P = FD.ActivePage())
                P->SetPageSize(V.Chance(50) ? VuSize(Tiny, 11) : VuSize(8, Tiny));
            return "tiny page";
        case 2:
            // Each side is either tiny or a normal letter page length.
            FD.SetPageSize(V.Chance(50) ? Tiny : 8.5L, V.Chance(50) ? Tiny : 11.0L, vuInches);
            return "tiny document page";
        default: {
            // Around where the pixel height overflows at the font's 96 dpi (1610612736 and its
            // negation), at the 600 dpi a band is measured at (257698038) and at a printer's.
            static const Integer Sizes[] = {INT32_MAX,  INT32_MIN,  1610612736,  -1610612736, 1610612735,
                                            1789569706, 1789569707, -1789569707, 1000000000,  257698038,
                                            257698037,  2147483,    1000000,     0,           -1};
            TFont* F = Band->Caption(V.Below(3))->Font();
            // 80% of sizes come from the list. The rest come from the general integer range.
            const Integer Size = V.Chance(80) ? Sizes[V.Below(static_cast<int>(std::size(Sizes)))] : V.Int();
            // Its size in points or its height in pixels, on the font or through a font handed in.
            std::unique_ptr<TFont> Other(New<TFont>());
            // 30% of the time the size goes to a separate font, which is then handed to a caption
            // through SetFont.
            TFont* Target = V.Chance(30) ? Other.get() : F;
            if (V.Chance(50))
                Target->SetSize(Size);
            else
                Target->SetHeight(Size);
            if (Target == Other.get())
                Band->Caption(V.Below(3))->SetFont(Other.get());
            return "caption font size";
        }
        }
    }

    // A grid laid out from a point of the current page: its widths, heights and texts from the
    // whole range, and now and then a row handler that raises part way through.
    std::string PrintGrid(TVuMeasurement M)
    {
        Values& V = FV;
        // The grid is laid out through a target wrapping the document being built.
        TVuDocumentGridTarget Target(&FD);
        GridOfValues Grid(V);
        Grid.SetTarget(&Target);
        if (V.Chance(40)) {
            // Raise can equal Rows, one past the last row index the getters accept, so the handler
            // may never fire.
            const int Raise = V.Below(Grid.Rows + 1);
            // A throw here reaches TryCall. The document must then save the same bytes as before
            // the grid started.
            Grid.BeforeDrawRow = [Raise](TObject*, Integer Row) {
                if (Row == Raise)
                    throw Exception("The row handler refused row " + IntToStr(Row));
            };
        }
        // Each position and size value is mostly a small whole number, otherwise from the full
        // range. The unit is inches 70% of the time.
        Grid.GridToPage(V.Chance(70) ? V.Below(4) : V.Number(), V.Chance(70) ? V.Below(6) : V.Number(),
                        V.Chance(50) ? 0 : V.Number(), V.Chance(70) ? vuInches : M);
        return "grid";
    }

    class GridOfValues : public TVuAbstractGridPrint {
    public:
        // No owner is passed to the base. The constructor fixes every size and text before
        // printing begins.
        explicit GridOfValues(Values& V) : TVuAbstractGridPrint(nullptr)
        {
            Rows = 1 + V.Below(40);
            Cols = 1 + V.Below(4);
            for (int C = 0; C < Cols; ++C)
                Widths.push_back(V.Chance(85) ? 0.5L + V.Below(3) : V.Number());
            for (int R = 0; R < Rows; ++R)
                Heights.push_back(V.Chance(85) ? 0.2L + V.Below(40) * 0.1L : V.Number());
            for (int I = 0; I < Rows * Cols; ++I)
                Texts.push_back(V.Chance(50) ? AnsiString("r" + std::to_string(I)) : V.Text());
        }
        int Rows, Cols;
        std::vector<Extended> Widths, Heights;
        std::vector<AnsiString> Texts;

    protected:
        AnsiString GetCellText(Integer C, Integer R) override
        {
            // Row-major lookup. For 3 columns, cell (1, 2) is Texts[7].
            return Texts[static_cast<size_t>(R * Cols + C)];
        }
        Integer GetColCount() override { return Cols; }
        Extended GetColWidthInch(Integer C) override { return Widths[static_cast<size_t>(C)]; }
        Extended GetDefaultRowHeight(Integer R) override { return Heights[static_cast<size_t>(R)]; }
        TColor GetFixedCellColor() override { return 0xC0C0C0; }
        Integer GetRowCount() override { return Rows; }
        // Row 0 is the fixed header row and is painted with the fixed cell color.
        bool IsFixedCell(Integer, Integer R) override { return R == 0; }
        // No draw-cell handler is reported, and CallOnDrawCell does nothing.
        bool OnDrawCellAssigned() override { return false; }
        void CallOnDrawCell(Integer, Integer, TVuValueRect*) override {}
        bool HasGrid() const override { return true; }
    };

    std::string ChangeRichText(TVuMeasurement M)
    {
        TVuPage* P = FD.ActivePage();
        // With no active page, the step changes nothing.
        if (!P)
            return "no page";
        TVuPageRtfInfo* R = P->RtfInfo();
        Values& V = FV;
        switch (V.Below(5)) {
        case 0: {
            std::unique_ptr<TRichEdit> Source(CreateTRichEdit());
            static const char* Rtf[] = {
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Grand {\\b prize}\\par}",
                "{\\rtf1\\ansi Plain text}",
                ("{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red\\par\\par "
                 "two\\par}"),
                "{\\rtf1\\ansi}"};
            // One of four RTF sources is loaded into a scratch rich edit, including an empty
            // document and one with a color table.
            InsertRtfText(Source.get(), Rtf[V.Below(4)]);
            // The resource table's memo is attached to the page. Source is destroyed at the end of
            // the case.
            R->SetRichEdit(FD.ResourceTable()->AddMemo(Source.get()));
            return "rich text";
        }
        case 1:
            // Any integers, including those past 2147483 that a regression case below also covers.
            R->SetOffset(TPoint{V.Int(), V.Int()});
            return "rich text offset";
        case 2:
            R->Margins()->SetAsInchRect(V.VuRectValue());
            return "rich text rectangle";
        case 3:
            // Sides are addressed 1 to 4 here, where the document margins above use 0 to 3.
            R->Margins()->GetValue(1 + V.Below(4))->SetVuValue(M, V.Number());
            return "rich text rectangle side";
        default:
            R->C_WRT = V.Chance(50);
            return "rich text wrap";
        }
    }

    std::string ChangeObject(TVuMeasurement M)
    {
        TVuPage* P = FD.ActivePage();
        // Pages with no objects leave nothing to change.
        if (!P || P->Count() == 0)
            return "no object";
        Values& V = FV;
        // One object on the active page is chosen at random for every case below.
        TVuBaseObject* O = P->VuObject(V.Below(P->Count()));
        switch (V.Below(12)) {
        case 0:
            O->OffsetObject(V.Number(), V.Number(), M);
            return "OffsetObject";
        case 1:
            O->UserID = V.Int();
            return "UserID";
        case 2:
            // Only a shape that has a pen is changed.
            if (auto* S = dynamic_cast<TVuOutlineShape*>(O); S && S->Pen()) {
                TVuPen* Pen = S->GetPen();
                switch (V.Below(4)) {
                case 0:
                    Pen->SetWidth(V.Int());
                    break;
                case 1:
                    Pen->SetColor(V.Color());
                    break;
                case 2:
                    Pen->SetStyle(static_cast<TPenStyle>(V.Below(int(psInsideFrame) + 1)));
                    break;
                default:
                    Pen->SetMode(static_cast<TPenMode>(V.Below(int(pmNotXor) + 1)));
                    break;
                }
            }
            return "pen";
        case 3:
            if (auto* S = dynamic_cast<TVuSolidShape*>(O)) {
                TVuBrush* B = S->GetBrush();
                if (V.Chance(50))
                    B->SetColor(V.Color());
                else
                    B->SetStyle(static_cast<TBrushStyle>(V.Below(int(bsDiagCross) + 1)));
            }
            return "brush";
        case 4:
            // Only a text object that has a font is changed.
            if (auto* T = dynamic_cast<TVuBaseTextObject*>(O); T && T->Font()) {
                TVuFont* F = T->GetFont();
                switch (V.Below(6)) {
                case 0:
                    F->SetSize(V.Int());
                    break;
                case 1:
                    F->SetAngle(V.Number());
                    break;
                case 2:
                    F->SetName(V.Text());
                    break;
                case 3:
                    F->SetCharset(static_cast<TFontCharset>(V.Below(256)));
                    break;
                case 4:
                    F->SetStyle(V.Style());
                    break;
                default:
                    F->SetColor(V.Color());
                    break;
                }
            }
            return "font";
        case 5:
            if (auto* T = dynamic_cast<TVuBaseTextObject*>(O)) {
                if (V.Chance(50))
                    T->SetCaption(V.Text());
                else
                    T->SetClipRect(M, V.VuRectValue());
            }
            return "text";
        case 6:
            if (auto* B = dynamic_cast<TVuTextBoxObject*>(O)) {
                switch (V.Below(4)) {
                case 0:
                    B->SetPadding(V.Number());
                    break;
                case 1:
                    B->SetTextHeight(V.Number());
                    break;
                case 2:
                    B->SetAlignment(static_cast<TAlignment>(V.Below(3)));
                    B->SetVertAlignment(static_cast<TVuVertAlignment>(V.Below(3)));
                    break;
                default:
                    B->SetClipText(V.Chance(50));
                    B->SetWordBreak(V.Chance(50));
                    break;
                }
            }
            return "text box";
        case 7:
            // The casts are tried in this order, and only the first branch that matches runs.
            if (auto* S = dynamic_cast<TVuComplexShape*>(O)) {
                S->SetCoords(M, VuComplexCoords(V.Number(), V.Number(), V.Number(), V.Number(), V.Number(),
                                                V.Number(), V.Number(), V.Number()));
            } else if (auto* S = dynamic_cast<TVuSemiComplexShape*>(O); S && V.Chance(50)) {
                if (V.Chance(50))
                    S->SetX3(M, V.Number());
                else
                    S->SetY3(M, V.Number());
            } else if (auto* S = dynamic_cast<TVuBaseSolidShape*>(O)) {
                // One call a step: a refusal then says the document is as it was before the step.
                switch (V.Below(5)) {
                case 0:
                    S->SetCoords(M, V.VuRectValue());
                    break;
                case 1:
                    S->SetX(M, V.Number());
                    break;
                case 2:
                    S->SetY(M, V.Number());
                    break;
                case 3:
                    S->SetX2(M, V.Number());
                    break;
                default:
                    S->SetY2(M, V.Number());
                    break;
                }
            } else if (auto* S = dynamic_cast<TVuPolyBaseObject*>(O)) {
                // The new point list can be empty.
                TVuPolyPoints Pts;
                for (int I = V.Below(4); I > 0; --I)
                    Pts.push_back(VuPoint(V.Number(), V.Number()));
                S->SetPoints(M, Pts);
            } else if (auto* S = dynamic_cast<TVuBaseClipObject*>(O)) {
                // A round-rect clip gets its corner size changed half the time. Otherwise it gets
                // the clip rectangle, as any clip object does.
                if (auto* R = dynamic_cast<TVuClipRoundRectObject*>(O); R && V.Chance(50))
                    R->SetCornerSize(VuPoint(V.Number(), V.Number()));
                else
                    S->SetClipRect(V.VuRectValue());
            }
            return "coordinates";
        case 8:
            if (auto* G = dynamic_cast<TVuGraphicObject*>(O)) {
                // A new picture of any kind, empty ones included, together with a random copy
                // mode.
                auto Pic = Picture(V);
                G->SetGraphic(Pic.get());
                G->CopyMode = V.Int();
            }
            return "picture";
        case 9:
            if (auto* Vis = dynamic_cast<TVuVisibleObject*>(O))
                Vis->Arrange(static_cast<TVuArrangeObject>(V.Below(4)));
            return "Arrange";
        case 10:
            // O is not touched again after it is deleted.
            P->DeleteVuObject(O);
            return "DeleteVuObject";
        default:
            // The path type can be any value up to vuCloseFigure.
            if (auto* Path = dynamic_cast<TVuPathObject*>(O))
                Path->PathType = static_cast<TVuPathObjectType>(V.Below(int(vuCloseFigure) + 1));
            return "path type";
        }
    }

    TVuPageList& FD;
    Values& FV;
};

class VuDocumentPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts the UI harness with no printers, then installs a fresh printer. SetPrinter
        // returns the previous one, which is deleted.
        uitest::Start();
        uitest::UsePrinters("");
        delete SetPrinter(new TPrinter);
    }
    void TearDown() override
    {
        // Removes the printer installed in SetUp and clears the printer list again.
        delete SetPrinter(nullptr);
        uitest::UsePrinters("");
    }
};

// The first line where two texts differ, from each.
std::string FirstDifference(const std::string& A, const std::string& B)
{
    std::istringstream SA(A), SB(B);
    std::string LA, LB;
    // Lines are read in step. The first pair that differs, or the point where one text ends, is
    // returned. Equal texts give "(none)".
    while (true) {
        const bool MoreA = static_cast<bool>(std::getline(SA, LA)),
                   MoreB = static_cast<bool>(std::getline(SB, LB));
        if (!MoreA && !MoreB)
            return "(none)\n";
        if (!MoreA || !MoreB || LA != LB)
            return "  built:  " + (MoreA ? LA : "(end)") + "\n  loaded: " + (MoreB ? LB : "(end)") + "\n";
    }
}

// Every caption font a band accepted is measured and printed at its size: a pixel height that
// overflowed makes a huge font a speck and the automatic band height nothing. The band measures
// at 600 dpi; a caption prints with the printer canvas's font set to the caption's at the
// printer's resolution. (The text layer draws no em above 10000 device pixels, 1200 pt at 600
// dpi: a larger font measures and prints as that.)
std::string CheckCaptionHeights(TVuPageList& D)
{
    // The 1 × 1 bitmap is created on first use and reused for every later check in the run.
    static TBitmap* Printed = [] {
        TBitmap* B = New<TBitmap>();
        B->SetSize(1, 1);
        return B;
    }();
    for (TVuHeaderFooter* Band :
         {static_cast<TVuHeaderFooter*>(D.Header()), static_cast<TVuHeaderFooter*>(D.Footer())})
        for (int I = 0; I < 3; ++I) {
            TFont* F = Band->Caption(I)->Font();
            // (Its height in pixels at its own resolution, which the rounded size is not.)
            const Extended Points = std::fabs(static_cast<Extended>(F->Height())) * 72 / F->PixelsPerInch();
            auto Speck = [&](Extended MeasuredPx, Integer Ppi) {
                // A font is a speck below 90% of its expected pixel height, minus 1. At 600 dpi a
                // 12 pt font expects 100 px and fails below 89.
                return MeasuredPx < std::min<Extended>(Points * Ppi / 72, 10000) * 0.9L - 1;
            };
            const std::string Font = "a caption font of " + std::to_string(F->Size()) + " pt ";
            // The band's own measurement, converted to pixels at 600 dpi.
            if (const Extended Px = GetFontHeightInch(F) * 600; Speck(Px, 600))
                return Font + "measures " + std::to_string(static_cast<double>(Px)) + " px at 600 dpi";
            // Printing is checked at a low and a high printer resolution.
            for (Integer Ppi : {300, 2400}) {
                TCanvas* C = Printed->Canvas();
                C->Font()->SetPixelsPerInch(Ppi);
                C->Font()->Assign(F);
                TEXTMETRICA Tm{};
                // Win32 GetTextMetrics reports the height of the font selected into the canvas.
                GetTextMetrics(C->Handle(), &Tm);
                if (Speck(Tm.tmHeight, Ppi))
                    return Font + "prints " + std::to_string(Tm.tmHeight) + " px high at " +
                           std::to_string(Ppi) + " dpi";
            }
        }
    return "";
}

// Runs one document of Steps calls; false (with the reason added as a failure) at the first fault.
// One call on D: refused with a message and D saving what it saved before, or accepted. Empty
// when so, else what went wrong.
std::string TryCall(TVuPageList& D, const std::function<std::string()>& Call, std::string& Name)
{
    // The bytes before the call are what a refusal must leave behind.
    const std::string Before = Bytes(D);
    try {
        Name = Call();
    } catch (const Exception& E) {
        Name = "refused";
        if (E.Message().empty())
            return "a refusal without a message";
        if (Bytes(D) != Before)
            return "a refused call changed the document (" + E.Message() + ")";
    } catch (const std::exception& E) {
        return std::string("not a refusal of ours: ") + E.what();
    }
    return "";
}

// D saved, loaded and saved again: loads, reads back what D holds and saves the same bytes.
// Empty when so, else what went wrong.
std::string CheckRoundTrip(TVuPageList& D)
{
    const std::string First = Bytes(D);
    TMemoryStream S;
    // The saved bytes are copied into a new stream and rewound, so the load starts at byte 0.
    S.WriteBuffer(First.data(), static_cast<Integer>(First.size()));
    S.SetPosition(0);
    // The document is loaded into a fresh list so nothing carries over from D.
    TVuPageList E;
    try {
        E.LoadFromStream(&S);
    } catch (const Exception& X) {
        return "the saved document does not load: " + X.Message();
    }
    const std::string Built = Dump(D), Loaded = Dump(E);
    // When the variable is set, its value is used as a file prefix. Each call overwrites the four
    // files, leaving the last document checked.
    if (const char* Keep = std::getenv("VU_PROPERTY_KEEP")) {
        // Both sides of the last document, for a person looking into a failure.
        std::ofstream(std::string(Keep) + ".built") << Built;
        std::ofstream(std::string(Keep) + ".loaded") << Loaded;
        std::ofstream(std::string(Keep) + ".first", std::ios::binary) << First;
        std::ofstream(std::string(Keep) + ".again", std::ios::binary) << Bytes(E);
    }
    // Dumps are compared before bytes, so a value that does not read back is reported ahead of a
    // byte mismatch.
    if (Built != Loaded)
        return "what was set does not read back:\n" + FirstDifference(Built, Loaded);
    if (const std::string Again = Bytes(E); Again != First) {
        size_t At = 0;
        // At becomes the first differing offset, or the shorter length when one is a prefix of the
        // other.
        while (At < First.size() && At < Again.size() && First[At] == Again[At])
            ++At;
        auto Near = [At](const std::string& T) {
            std::string Out;
            // Shows up to 40 bytes on each side of At, with unprintable bytes as dots. At 10 shows
            // bytes 0 to 49.
            for (size_t I = At < 40 ? 0 : At - 40; I < T.size() && I < At + 40; ++I)
                Out += std::isprint(static_cast<unsigned char>(T[I])) ? T[I] : '.';
            return Out;
        };
        return "the loaded document saves other bytes from byte " + std::to_string(At) +
               ":\n  built:  " + Near(First) + "\n  loaded: " + Near(Again) + "\n";
    }
    return "";
}

// Runs one document of Steps calls; false (with the reason added as a failure) at the first fault.
bool RunDocument(unsigned Seed, int Steps)
{
    Values V(Seed);
    TVuPageList D;
    // Every document starts with one page, so page and object calls have somewhere to go.
    D.AddPage();
    DocumentBuilder Build(D, V);
    std::vector<std::string> Calls;
    // Names every step taken so far, so a failure message replays the sequence for its seed.
    auto Trail = [&] {
        std::string T;
        for (const std::string& C : Calls)
            T += C + "; ";
        return T;
    };
    for (int I = 0; I < Steps; ++I) {
        std::string Name = "?";
        const std::string Fault = TryCall(
            D, [&] { return Build.Step(); }, Name);
        Calls.push_back(Name);
        if (!Fault.empty()) {
            ADD_FAILURE() << "seed " << Seed << ": " << Fault << " after " << Trail();
            return false;
        }
        // Caption heights are checked after every step. The round trip is checked only once, after
        // the last one.
        if (const std::string Fault = CheckCaptionHeights(D); !Fault.empty()) {
            ADD_FAILURE() << "seed " << Seed << ": " << Fault << " after " << Trail();
            return false;
        }
    }
    if (const std::string Fault = CheckRoundTrip(D); !Fault.empty()) {
        ADD_FAILURE() << "seed " << Seed << ": " << Fault << "after " << Trail();
        return false;
    }
    return true;
}

// The values that once made documents that never loaded again, one call each on a document
// holding every kind of object.
TEST_F(VuDocumentPropertyTest, ValuesThatOnceMadeDocumentsThatNeverLoad)
{
    const Extended NaN = std::numeric_limits<Extended>::quiet_NaN(),
                   Inf = std::numeric_limits<Extended>::infinity();
    // Kind 0 gives an empty bitmap, 1 an empty JPEG, and anything else an empty metafile.
    auto Empty = [](int Kind) -> std::unique_ptr<TGraphic> {
        if (Kind == 0)
            return std::unique_ptr<TGraphic>(New<TBitmap>());
        if (Kind == 1)
            return std::unique_ptr<TGraphic>(New<TJPEGImage>());
        return std::unique_ptr<TGraphic>(New<TMetafile>());
    };
    struct Case {
        const char* Name;
        std::function<void(TVuPageList&)> Call;
        bool FromWideMargin = false; // recorded from a left margin of 2000000 in
    };
    const Case Cases[] = {
        {"StretchDraw of a 0x0 bitmap",
         [&](TVuPageList& D) { D.Canvas()->StretchDraw(1, 1, 2, 2, Empty(0).get(), vuInches); }},
        {"Draw of an empty JPEG picture",
         [&](TVuPageList& D) { D.Canvas()->Draw(1, 1, Empty(1).get(), 1, vuInches); }},
        {"StretchDraw of an empty metafile",
         [&](TVuPageList& D) { D.Canvas()->StretchDraw(1, 1, 2, 2, Empty(2).get(), vuInches); }},
        {"a coordinate beyond the stored range",
         [](TVuPageList& D) { D.Canvas()->Rectangle(0, 0, 2147483.648L, 1, vuInches); }},
        {"a NaN coordinate", [=](TVuPageList& D) { D.Canvas()->Line(NaN, 0, 1, 1, vuInches); }},
        {"an infinite text position",
         [=](TVuPageList& D) { D.Canvas()->TextOut(Inf, 1, "Prize", vuInches); }},
        {"a margin beyond the stored range", [](TVuPageList& D) { D.Margins()->Left()->SetAsInches(-3e6); }},
        {"an infinite margin", [=](TVuPageList& D) { D.Margins()->Top()->SetAsInches(Inf); }},
        {"a NaN margin", [=](TVuPageList& D) { D.Margins()->SetAsInches(VuRect(1, NaN, 1, 1)); }},
        {"a text box padding beyond the stored range",
         [](TVuPageList& D) {
             D.Canvas()->TextBoxExt(1, 1, 3, 2, 3e6, "Prize", taLeftJustify, vuTop, vuInches);
         }},
        {"a NaN band height", [=](TVuPageList& D) { D.Header()->SetHeight(vuInches, NaN); }},
        {"a page of 1001 in", [](TVuPageList& D) { D.GetPage(1)->SetPageSize(VuSize(8, 1001)); }},
        {"a document page size of 1001 in", [](TVuPageList& D) { D.SetPageSize(1001, 8, vuInches); }},
        {"a rich-text position past 2147483",
         [](TVuPageList& D) {
             D.GetPage(1)->RtfInfo()->SetOffset(TPoint{0, 2147484});
         }},
        {"a NaN font angle", [=](TVuPageList& D) { D.Canvas()->RotateOut(1, 1, NaN, "Prize", vuInches); }},
        {"a band height of 0.0004 in", [](TVuPageList& D) { D.Footer()->SetHeight(vuInches, 0.0004L); }},
        {"a page of 1e-7 in", [](TVuPageList& D) { D.GetPage(1)->SetPageSize(VuSize(1e-7L, 8)); }},
        {"a caption font height of -2147483648",
         [](TVuPageList& D) { D.Header()->Caption(1)->Font()->SetHeight(INT32_MIN); }},
        {"a margin placing a recorded shape beyond the stored range",
         [](TVuPageList& D) { D.Canvas()->Rectangle(0, 0, 2000000, 1, vuInches); }, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVuPageList D;
        D.AddPage();
        // Each case gets a fresh document holding a text box and an ellipse.
        D.Canvas()->TextBox(1, 1, 3, 2, "Grand prize", vuInches);
        D.Canvas()->Ellipse(1, 3, 2, 4, vuInches);
        // In the wide-margin case the rectangle's sides are measured from a left margin of 2000000
        // in.
        if (C.FromWideMargin) {
            D.Margins()->Left()->SetAsInches(2000000);
            D.Canvas()->CoordsRelativeTo = vuFromUserMargins;
        }
        std::string Name;
        const std::string Fault = TryCall(
            D,
            [&] {
                C.Call(D);
                return std::string(C.Name);
            },
            Name);
        // Each case must be either refused with the bytes unchanged or accepted, and the result
        // must then survive a round trip.
        EXPECT_EQ("", Fault);
        EXPECT_EQ("", CheckRoundTrip(D));
    }
}

TEST_F(VuDocumentPropertyTest, EveryCallIsRefusedOrReadsBackAndSavesTheSameBytes)
{
    const int Seeds = EnvCount("VU_PROPERTY_SEEDS", 60), Steps = EnvCount("VU_PROPERTY_STEPS", 60);
    int Failed = 0;
    // Seeds run from 1 upward, so a failing seed can be rerun alone. The run stops after three
    // failing documents.
    for (int Seed = 1; Seed <= Seeds && Failed < 3; ++Seed)
        Failed += !RunDocument(static_cast<unsigned>(Seed), Steps);
}

} // namespace
