/*
 * Exercises the print preview control inside a live form: zoom steps, limits and fitting;
 * scrolling by keys, wheel and panning; the off-screen page image and its render count; dragging
 * objects and rubber-band drawing; file saving and loading; and the margin text property. Each
 * test gets a fresh fixture showing a form that holds the preview and a small companion control
 * registered with AddAssociatedComponent. A recorder watches the companion's window, so Sent()
 * lists which VU_ notifications reached it, in order. Tests pump messages before reading layout,
 * scroll bars or render counts.
 */
#include "print/VuPreview.h"

#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using uitest::PumpUntilIdle;

namespace {

// The notifications the tests compare; Sent() keeps only these, so other messages reaching the
// companion do not disturb the order checks.
const std::vector<UINT> VuMessages = {VU_PAGESPERSHEETCHANGED, VU_HEADERFOOTERCHANGED, VU_ORIENTATIONCHANGED,
                                      VU_PAGECONTENTCHANGED,   VU_NUMPAGESCHANGED,     VU_PRINTERCHANGED,
                                      VU_BEGINUPDATE,          VU_ENDUPDATE,           VU_PAPERSIZECHANGED,
                                      VU_PAGENUMCHANGED};

class VuPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        Application->OnException = nullptr;
        Form = New<TForm>(Application);
        Form->SetBounds(20, 20, 820, 500);
        Preview = New<TVuPreview>(Form);
        Preview->SetParent(Form);
        // The fit expectations compute with this size: 440 in the FitWholePage figure, and 782 as
        // the first FitWidth width.
        Preview->SetBounds(0, 0, 782, 440);
        Companion = New<TWinControl>(Form);
        Companion->SetParent(Form);
        Companion->SetBounds(790, 0, 10, 10);
        Form->Show();
        PumpUntilIdle();
        // The companion is the associated component that hears the preview's notifications, and
        // Watch records what arrives at its window handle.
        Preview->AddAssociatedComponent(Companion);
        Recorder.Watch(Companion->Handle());
    }
    void TearDown() override
    {
        // Frees forms from the last down until none remain, so forms a test made, or a freed
        // companion, leave nothing behind for the next test.
        while (Screen->FormCount() > 0)
            Screen->Forms(Screen->FormCount() - 1)->Free();
    }
    // The recorded messages that are among VuMessages, in arrival order.
    std::vector<UINT> Sent() const { return Recorder.Ids(nullptr, VuMessages); }

    TForm* Form = nullptr;
    TVuPreview* Preview = nullptr;
    TWinControl* Companion = nullptr;
    uitest::MessageRecorder Recorder;
};

TEST_F(VuPreviewTest, ZoomStepsLimitsAndFits)
{
    // Outside fixed-zoom style a step is 20 (100 to 120, 100 to 80). A step that would pass a
    // limit is refused and the zoom stays: 800 at a MaxZoom of 800, and 7 when 7 − 20 falls below
    // the MinZoom of 5.
    EXPECT_EQ(20, Preview->Zoom());
    Preview->SetZoom(100);
    Preview->ZoomIn();
    EXPECT_EQ(120, Preview->Zoom());
    Preview->SetZoom(100);
    Preview->ZoomOut();
    EXPECT_EQ(80, Preview->Zoom());
    Preview->SetMaxZoom(800);
    Preview->SetZoom(800);
    Preview->ZoomIn();
    EXPECT_EQ(800, Preview->Zoom());
    Preview->SetZoom(7);
    Preview->ZoomOut();
    EXPECT_EQ(7, Preview->Zoom());
    // With vuFixedZoom the step is 10, and a step past a limit is clamped rather than refused: 7 −
    // 10 gives 5, then 5 + 10 gives 15.
    Preview->SetZoomStyle(vuFixedZoom);
    Preview->ZoomOut();
    EXPECT_EQ(5, Preview->Zoom()); // 7 - 10 clamped to MinZoom
    Preview->ZoomIn();
    EXPECT_EQ(15, Preview->Zoom());

    // Setting limits pulls the zoom inside them. 1000 drops to 400; a MaxZoom of 3 is raised to
    // the MinZoom of 5 and drags the zoom to 5; a MinZoom of 30 lifts the zoom to 30.
    Preview->SetMaxZoom(400);
    Preview->SetZoom(1000);
    EXPECT_EQ(400, Preview->Zoom());
    Preview->SetMaxZoom(3);
    EXPECT_EQ(5, Preview->MaxZoom());
    EXPECT_EQ(5, Preview->Zoom());
    Preview->SetMaxZoom(400);
    Preview->SetMinZoom(30);
    EXPECT_EQ(30, Preview->Zoom());
    Preview->SetMinZoom(5);

    Preview->FitWholePage();
    EXPECT_EQ(32, Preview->Zoom()); // round((440 − 60 − 20) / (11.69 × 96) × 100)
    // The width fits beside the vertical scroll bar: the page and its gutters leave no horizontal
    // bar, and one step more would (at several widths, where the rounding falls either way).
    for (Integer Width : {782, 800, 850, 1000, 1024}) {
        Preview->SetWidth(Width);
        PumpUntilIdle();
        Preview->FitWidth();
        EXPECT_LE(Preview->Zoom(), VuRound((Width - 60 - 20) / (Preview->GetPageWidth(vuInches) * 96) * 100));
        EXPECT_TRUE(Preview->VertScrollBar()->IsScrollBarVisible()) << Width;
        EXPECT_FALSE(Preview->HorzScrollBar()->IsScrollBarVisible()) << Width;
        const Extended NextStep =
            VuRound((Preview->Zoom() + 1) / 100.0L * Preview->GetPageWidth(vuInches) * 96);
        // One percent more would make the page plus its 60 pixels of gutters wider than the client
        // area, so FitWidth took the largest whole zoom that fits.
        EXPECT_GT(60 + NextStep, Preview->ClientWidth()) << Width;
    }
    Preview->SetWidth(782);
    PumpUntilIdle();
    Preview->FitHeight();
    // FitHeight lands on the same 32 as FitWholePage, since the page height is what limits the fit
    // in a 440-pixel view.
    EXPECT_EQ(32, Preview->Zoom());

    // The same zoom again renders nothing.
    PumpUntilIdle();
    // RenderCount counts renders of the page image; setting the zoom it already has must leave the
    // count unchanged.
    const Integer Renders = Preview->PaperImage()->RenderCount();
    Preview->SetZoom(32);
    PumpUntilIdle();
    EXPECT_EQ(Renders, Preview->PaperImage()->RenderCount());
}

TEST_F(VuPreviewTest, UpdateBracketSendsOneBeginAndOneEnd)
{
    // Nested brackets: only the outermost pair notifies, and the ten NewPage calls inside send no
    // messages of their own. The document ends with 11 pages, the last one current.
    Preview->BeginUpdate();
    Preview->BeginUpdate();
    for (int I = 0; I < 10; ++I)
        Preview->NewPage();
    Preview->EndUpdate();
    Preview->EndUpdate();
    EXPECT_EQ((std::vector<UINT>{VU_BEGINUPDATE, VU_ENDUPDATE}), Sent());
    EXPECT_EQ(11, Preview->GetNumPages());
    EXPECT_EQ(11, Preview->GetCurrentPageNum());

    Recorder.Clear();
    Preview->NextPage(); // on the last page: nothing
    EXPECT_TRUE(Sent().empty());
    // PrevPage and FirstPage send one VU_PAGENUMCHANGED each. NewPage then sends count, content
    // and page number; the left margin change arrives as VU_HEADERFOOTERCHANGED.
    Preview->PrevPage();
    Preview->FirstPage();
    EXPECT_EQ(1, Preview->GetCurrentPageNum());
    EXPECT_EQ(Preview->GetPage(1), Preview->PaperImage()->Page());
    Preview->NewPage();
    Preview->SetPagesPerSheet(vuTwoPage);
    Preview->SetOrientation(vuLandscape);
    Preview->GetMargins()->Left()->SetAsInches(1);
    Preview->SetPaperSize(A5);
    // Orientation and paper size change every page inside a document update, whose end reports
    // the page count and content before the change itself.
    EXPECT_EQ(
        (std::vector<UINT>{VU_PAGENUMCHANGED, VU_PAGENUMCHANGED, VU_NUMPAGESCHANGED, VU_PAGECONTENTCHANGED,
                           VU_PAGENUMCHANGED, VU_PAGESPERSHEETCHANGED, VU_NUMPAGESCHANGED,
                           VU_PAGECONTENTCHANGED, VU_ORIENTATIONCHANGED, VU_HEADERFOOTERCHANGED,
                           VU_NUMPAGESCHANGED, VU_PAGECONTENTCHANGED, VU_PAPERSIZECHANGED}),
        Sent());
    // The paper image took the new size.
    EXPECT_DOUBLE_EQ(double(Preview->GetCurrentPage()->GetPageSize(vuInches).Width),
                     double(Preview->PaperImage()->PaperSize().Width));

    // A companion that is gone hears nothing more.
    Companion->Free();
    // Cleared so that no later line or TearDown touches the freed control; FirstPage must still
    // work with the companion gone.
    Companion = nullptr;
    Preview->FirstPage();
    EXPECT_EQ(1, Preview->GetCurrentPageNum());
}

TEST_F(VuPreviewTest, KeysWheelAndPanningScroll)
{
    Preview->SetZoom(100); // the page is larger than the view both ways
    PumpUntilIdle();
    TControlScrollBar* V = Preview->VertScrollBar();
    TControlScrollBar* H = Preview->HorzScrollBar();
    ASSERT_TRUE(V->IsScrollBarVisible());
    ASSERT_TRUE(H->IsScrollBarVisible());
    // The vertical bar's line step; the key table below is in these units, and the horizontal step
    // equals it.
    const Integer Inc = V->Increment();
    Preview->SetFocus();
    PumpUntilIdle();

    struct Case {
        UINT Key;
        Integer H, V;
    };
    // The furthest position each bar reaches, its range less the visible client extent; End goes
    // to both.
    const Integer VMax = V->Range() - Preview->ClientHeight();
    const Integer HMax = H->Range() - Preview->ClientWidth();
    // Positions are cumulative from 0,0. Page Down moves ten lines, Down and Up one line each, and
    // Right one step. Left and Page Up return to 0, End goes to both maxima, and Home returns to
    // the corner.
    const Case Cases[] = {
        {VK_NEXT, 0, 10 * Inc}, {VK_DOWN, 0, 11 * Inc}, {VK_UP, 0, 10 * Inc}, {VK_RIGHT, Inc, 10 * Inc},
        {VK_LEFT, 0, 10 * Inc}, {VK_PRIOR, 0, 0},       {VK_END, HMax, VMax}, {VK_HOME, 0, 0},
    };
    for (const Case& C : Cases) {
        uitest::PressKey(C.Key);
        EXPECT_EQ(C.H, H->Position()) << C.Key;
        EXPECT_EQ(C.V, V->Position()) << C.Key;
    }

    int WheelEvents = 0;
    // The handler only counts. A notch of −120 scrolls one line down and +120 one line back up,
    // and both reach the handler with the preview as sender.
    Preview->OnMouseWheel = [&](TObject* S, TShiftState, Integer, TPoint, bool&) {
        EXPECT_EQ(Preview, S);
        ++WheelEvents;
    };
    uitest::Wheel(Form->Handle(), 200, 200, -120);
    EXPECT_EQ(Inc, V->Position());
    uitest::Wheel(Form->Handle(), 200, 200, 120);
    EXPECT_EQ(0, V->Position());
    EXPECT_EQ(2, WheelEvents);

    // Panning: the page follows the pointer.
    uitest::MoveMouse(Form->Handle(), 300, 300);
    // Panning starts with the pointer at 300,300 and both bars at 0. Moving to 250,220 scrolls by
    // the travel, 50 across and 80 down.
    Preview->StartPanning();
    EXPECT_EQ(crHandPoint, Screen->Cursor());
    uitest::MoveMouse(Form->Handle(), 250, 220);
    EXPECT_EQ(50, H->Position());
    EXPECT_EQ(80, V->Position());
    // The paper image moves with the scroll positions.
    EXPECT_EQ(-50, Preview->PaperImage()->Left());
    EXPECT_EQ(-80, Preview->PaperImage()->Top());
    // Releasing the button ends panning and restores the cursor, so the later move no longer
    // scrolls.
    uitest::MouseUp(Form->Handle(), 250, 220);
    EXPECT_FALSE(Preview->Panning());
    EXPECT_EQ(crDefault, Screen->Cursor());
    uitest::MoveMouse(Form->Handle(), 200, 200);
    EXPECT_EQ(50, H->Position());

    // Scrolling only repaints from the rendered page.
    PumpUntilIdle();
    EXPECT_GT(Preview->PaperImage()->RenderCount(), 0);
    const Integer Renders = Preview->PaperImage()->RenderCount();
    for (int I = 0; I < 5; ++I)
        uitest::PressKey(VK_DOWN);
    EXPECT_EQ(Renders, Preview->PaperImage()->RenderCount());
}

// At deep zooms the off-screen image holds the view and what lies near it, not the whole sheet:
// scrolling a little copies from it, scrolling away renders the new neighbourhood once.
TEST_F(VuPreviewTest, DeepZoomKeepsOnlyThePartNearTheView)
{
    // A 48-point caption half an inch in from the corner gives the pixel check below something
    // dark to find.
    Preview->Canvas()->SetFontValues("Arial", 48, 0, TFontStyles{});
    Preview->Canvas()->TextOut(0.5, 0.5, "Top", vuInches);
    Preview->SetMaxZoom(400);
    Preview->SetZoom(400);
    PumpUntilIdle();
    TVuPaperImage* Paper = Preview->PaperImage();
    const TSize Sheet = Paper->GetPageExtent(96);
    const Integer CW = Preview->ClientWidth(), CH = Preview->ClientHeight();
    TRect Kept = Paper->CachedRect();
    // At 400 % the kept rectangle is at most twice the client area each way (plus 2 pixels), and
    // under an eighth of the sheet's area.
    EXPECT_LE(Kept.Width(), 2 * CW + 2);
    EXPECT_LE(Kept.Height(), 2 * CH + 2);
    EXPECT_LT(Int64(Kept.Width()) * Kept.Height(), Int64(Sheet.cx) * Sheet.cy / 8);
    // The view (from the paper's corner at the gutter) lies inside what is kept.
    const TRect Page = Paper->PageRect();
    EXPECT_LE(Kept.Left, Page.Left);
    EXPECT_LE(Kept.Top, Page.Top);
    EXPECT_GE(Kept.Right, CW);
    EXPECT_GE(Kept.Bottom, CH);
    // The caption is on screen: dark pixels around half an inch in at 400 %.
    int Dark = 0;
    // 192 pixels is half an inch at 400 % of 96 per inch. Every other pixel of a 200 x 60 box, cut
    // to the client area, is sampled, and a pixel counts as dark when its low byte is below 128.
    for (Integer Y = Page.Top + 192; Y < Page.Top + 192 + 60 && Y < CH; Y += 2)
        for (Integer X = Page.Left + 192; X < Page.Left + 192 + 200 && X < CW; X += 2)
            Dark += (uitest::PixelAt(Preview->Handle(), X, Y) & 0xFF) < 128;
    EXPECT_GT(Dark, 20);

    // A third of a client height stays inside the kept area, so nothing renders. Jumping to the
    // end of the range leaves the kept area and costs exactly one render.
    const Integer Renders = Paper->RenderCount();
    Preview->VertScrollBar()->SetPosition(CH / 3);
    PumpUntilIdle();
    EXPECT_EQ(Renders, Paper->RenderCount());
    Preview->VertScrollBar()->SetPosition(Preview->VertScrollBar()->Range());
    PumpUntilIdle();
    EXPECT_EQ(Renders + 1, Paper->RenderCount());
    Kept = Paper->CachedRect();
    EXPECT_EQ(Page.Top + Sheet.cy, Kept.Bottom); // the bottom of the sheet, where the view now is
    EXPECT_LE(Kept.Height(), 2 * CH + 2);

    // Back at 100 % the whole sheet is kept again.
    Preview->SetZoom(100);
    PumpUntilIdle();
    const TRect Whole = Paper->PageRect();
    const TSize E = Paper->GetPageExtent(96);
    EXPECT_EQ((TRect{Whole.Left, Whole.Top, Whole.Left + E.cx, Whole.Top + E.cy}), Paper->CachedRect());
}

TEST_F(VuPreviewTest, ZoomKeepsScrollPercentages)
{
    Preview->SetZoom(100);
    TControlScrollBar* V = Preview->VertScrollBar();
    // ScrollToPosition takes percentages: 50 puts the vertical bar at half its scrollable span,
    // rounded.
    Preview->ScrollToPosition(0, 50);
    const Integer Span100 = V->Range() - Preview->ClientHeight();
    EXPECT_EQ(VuRound(Span100 / 2.0L), V->Position());
    // At double the zoom the bar stays at half of the larger span, within a pixel.
    Preview->SetZoom(200);
    const Integer Span200 = V->Range() - Preview->ClientHeight();
    EXPECT_GT(Span200, Span100);
    EXPECT_NEAR(Span200 / 2.0, V->Position(), 1);

    // Zoom to an area: the area comes into the middle of the view at the new zoom.
    Preview->SetZoom(50); // 48 pixels an inch
    const TRect R = Preview->PaperImage()->PageRect();
    const Integer CW = Preview->ClientWidth(), CH = Preview->ClientHeight();
    // S is the shrink factor that makes the 195 x 110 area fit the client both ways; the new zoom
    // is 50 divided by S, rounded.
    const Extended S = std::max(195.0L / CW, 110.0L / CH);
    // The area begins 96 pixels (2 inches at 50 %) right of the page's corner and 240 pixels (5
    // inches) below it.
    Preview->ZoomToArea(TRect{R.Left + 96, R.Top + 240, R.Left + 96 + 195, R.Top + 240 + 110});
    const Integer Z = Preview->Zoom();
    EXPECT_EQ(VuRound(50 / S), Z);
    // The area's size in pixels at the new zoom Z.
    const Integer AW = VuRound(195 / (50.0L / Z)), AH = VuRound(110 / (50.0L / Z));
    // The area's left edge at zoom Z plus a 30-pixel gutter, less half the room left beside the
    // area: the area ends up centred across the view.
    EXPECT_EQ(30 + VuRound(Z / 100.0L * 2 * 96) - (CW - AW) / 2, Preview->HorzScrollBar()->Position());
    EXPECT_EQ(VuRound(Z / 100.0L * 5 * 96) + 30 - (CH - AH) / 2, Preview->VertScrollBar()->Position());
}

TEST_F(VuPreviewTest, DraggingAnObjectMovesItByTheTravel)
{
    // A one-inch square whose top-left corner is one inch in from the page's corner each way.
    Preview->Canvas()->Rectangle(1, 1, 2, 2, vuInches);
    PumpUntilIdle();
    auto* Box = dynamic_cast<TVuVisibleObject*>(Preview->GetCurrentPage()->VuObject(0));
    ASSERT_NE(nullptr, Box);
    Preview->SetZoom(50); // 48 pixels an inch
    PumpUntilIdle();
    const TRect Frame = Preview->VuObjectRect(Box);
    const TRect Page = Preview->PaperImage()->PageRect();
    // At 48 pixels an inch the frame's left is 48 pixels in from the page rectangle, one pixel
    // further out, and moved by the scroll position.
    EXPECT_EQ(Page.Left + 48 - 1 - Preview->HorzScrollBar()->Position(), Frame.Left);

    TVuVisibleObject* Hit = nullptr;
    // Records the object hit and starts dragging it; the checks below show that this also makes it
    // the selected object.
    Preview->OnObjectMouseDown = [&](TObject*, TMouseButton, TShiftState, TVuValue*, TVuValue*,
                                     TVuVisibleObject* O) {
        Hit = O;
        Preview->DragVuObjectStart(O);
    };
    HWND W = Form->Handle();
    const Integer X0 = Frame.Left + 20, Y0 = Frame.Top + 20;
    uitest::MoveMouse(W, X0, Y0);
    Recorder.Clear();
    const Integer Renders = Preview->PaperImage()->RenderCount();
    uitest::MouseDown(W, X0, Y0);
    EXPECT_EQ(Box, Hit);
    EXPECT_TRUE(Preview->DraggingObject());
    EXPECT_EQ(Box, Preview->SelectedVuObject());
    // A travel of 24 x 48 pixels, half an inch across and an inch down at this zoom, moves the
    // frame by the same pixels and sends only VU_PAGECONTENTCHANGED.
    uitest::MoveMouse(W, X0 + 24, Y0 + 48);
    uitest::MouseUp(W, X0 + 24, Y0 + 48);
    EXPECT_FALSE(Preview->DraggingObject());
    EXPECT_EQ(Frame.Left + 24, Preview->VuObjectRect(Box).Left);
    EXPECT_EQ(Frame.Top + 48, Preview->VuObjectRect(Box).Top);
    EXPECT_EQ((std::vector<UINT>{VU_PAGECONTENTCHANGED}), Sent());

    // The moved page is rendered anew, once.
    PumpUntilIdle();
    EXPECT_EQ(Renders + 1, Preview->PaperImage()->RenderCount());

    // Deleting the selected object empties the page and clears the selection.
    Preview->DeleteSelectedVuObject();
    EXPECT_EQ(0, Preview->GetCurrentPage()->Count());
    EXPECT_EQ(nullptr, Preview->SelectedVuObject());
}

TEST_F(VuPreviewTest, FilesReportFailureAndKeepTheDocument)
{
    Preview->Canvas()->TextOutLeft(1, 1, "Grand prize", vuInches);
    Preview->NewPage();
    const uitest::TempFolder Temp{"vu-preview"};
    const std::string Dir = Temp.Path().string();
    const AnsiString File = Dir + "/vu_preview_test.vup";
    ASSERT_TRUE(Preview->SaveToFile(File));
    // A save writes file version 2.96; GetFileVersion gives 0 for a file that does not exist.
    EXPECT_DOUBLE_EQ(2.96, double(Preview->GetFileVersion(File)));
    EXPECT_EQ(0, Preview->GetFileVersion(Dir + "/no such file.vup"));

    // A failed load leaves both pages in place, and a save into a folder that does not exist
    // returns false.
    EXPECT_FALSE(Preview->LoadFromFile(Dir + "/no such file.vup"));
    EXPECT_EQ(2, Preview->GetNumPages());
    EXPECT_FALSE(Preview->SaveToFile(Dir + "/no such folder/x.vup"));
    // A folder in the way is written beside but not replaced, and the partial file goes.
    const std::string Busy = Dir + "/busy.vup";
    std::filesystem::create_directory(Busy);
    EXPECT_FALSE(Preview->SaveToFile(Busy));
    EXPECT_TRUE(std::filesystem::is_directory(Busy));
    EXPECT_FALSE(std::filesystem::exists(Busy + ".part"));

    // Clear leaves one page. Loading the saved file restores both pages and puts the current page
    // in the paper image.
    Preview->Clear();
    EXPECT_EQ(1, Preview->GetNumPages());
    Recorder.Clear();
    ASSERT_TRUE(Preview->LoadFromFile(File));
    EXPECT_EQ(2, Preview->GetNumPages());
    EXPECT_EQ(Preview->GetCurrentPage(), Preview->PaperImage()->Page());
    std::remove(File.c_str());
}

TEST_F(VuPreviewTest, RubberBandRecordsAShapeOrZooms)
{
    Preview->SetZoom(50); // 48 pixels an inch
    PumpUntilIdle();
    TVuPaperImage* Image = Preview->PaperImage();
    const TRect R = Image->PageRect();
    // The page point one inch right and two inches down (48 and 96 pixels at 50 %), carried from
    // paper-image to form coordinates, which the mouse helpers take.
    const TPoint Start = Form->ScreenToClient(Image->ClientToScreen(TPoint{R.Left + 48, R.Top + 96}));
    HWND W = Form->Handle();
    uitest::MoveMouse(W, Start.X, Start.Y);
    Preview->SetDragDrawShape(vuDragEllipse);
    Preview->DragDrawStart();
    // A move of 96 across and 48 down makes a two- by one-inch band, recorded as an ellipse from
    // (1,2) to (3,3) inches.
    uitest::MoveMouse(W, Start.X + 96, Start.Y + 48);
    Preview->DragDrawToCanvas();
    EXPECT_FALSE(Image->IsDragging());
    ASSERT_EQ(1, Preview->GetCurrentPage()->Count());
    auto* E = dynamic_cast<TVuEllipseShape*>(Preview->GetCurrentPage()->VuObject(0));
    ASSERT_NE(nullptr, E);
    EXPECT_TRUE(EqualVuRects(VuRect(1, 2, 3, 3), E->GetCoords(vuInches)));

    // A band with no extent records nothing.
    Preview->DragDrawStart();
    Preview->DragDrawToCanvas();
    EXPECT_EQ(1, Preview->GetCurrentPage()->Count());

    // Zooming to the band.
    Preview->DragDrawStart();
    uitest::MoveMouse(W, Start.X + 200, Start.Y + 150);
    // A 200 x 150 pixel band is smaller than the view, so zooming to it raises the zoom above 50.
    Preview->DragDrawZoom();
    EXPECT_GT(Preview->Zoom(), 50);
    EXPECT_FALSE(Image->IsDragging());
}

TEST_F(VuPreviewTest, MarginValuesFormProperty)
{
    EXPECT_EQ("720,720,720,720,\"12632256,1,2,4\",\"12632256,1,2,4\"", Preview->MarginValuesText());
    // Each case first resets both pens and the left margin. Texts with fewer quoted groups then
    // leave the pens unchanged, and a field that is not a number ("abc") leaves the left margin at
    // 720. The first field is the left margin, the fourth the bottom.
    struct Case {
        const char* Text;
        Integer Left, Bottom;
        TColor Pen, PrinterPen;
    } Cases[] = {
        {"1440,720,720,360", 1440, 360, clSilver, clSilver},
        {"1440,720,720,360,\"255,1,0,4\"", 1440, 360, 255, clSilver},
        {"720,720,720,1440,\"255,1,0,4\",\"65280,2,0,4\"", 720, 1440, 255, 65280},
        {"abc,720,720,720", 720, 720, clSilver, clSilver},
    };
    for (const Case& C : Cases) {
        Preview->GetMargins()->Pen()->SetColor(clSilver);
        Preview->GetMargins()->PrinterMarginPen()->SetColor(clSilver);
        Preview->GetMargins()->Left()->SetAsTwips(720);
        Preview->SetMarginValuesText(C.Text);
        EXPECT_EQ(C.Left, Preview->GetMargins()->Left()->GetAsTwips()) << C.Text;
        EXPECT_EQ(C.Bottom, Preview->GetMargins()->Bottom()->GetAsTwips()) << C.Text;
        EXPECT_EQ(C.Pen, Preview->GetMargins()->Pen()->Color()) << C.Text;
        EXPECT_EQ(C.PrinterPen, Preview->GetMargins()->PrinterMarginPen()->Color()) << C.Text;
    }
}

// The scroll ranges follow the page shown: going to a landscape page from a portrait one (and
// back) reaches the whole of each page without a change of zoom.
TEST_F(VuPreviewTest, ScrollRangesFollowThePageShown)
{
    Preview->NewPage();
    Preview->GetPage(2)->SetOrientation(vuLandscape);
    Preview->SetZoom(100);
    Preview->FirstPage();
    PumpUntilIdle();
    // A page's scroll range is its extent at 96 pixels an inch plus the gutters on both sides,
    // taken from whichever page is shown.
    auto Expected = [&] {
        const TSize E = Preview->PaperImage()->GetPageExtent(96);
        const TRect G = Preview->PaperImage()->Gutters();
        return TSize{G.Left + E.cx + G.Right, G.Top + E.cy + G.Bottom};
    };
    // Page 2 is landscape, so stepping 2, 1, 2 swaps between the wide and the tall ranges at each
    // step.
    for (int Page : {2, 1, 2}) {
        SCOPED_TRACE(Page);
        if (Page == 2)
            Preview->NextPage();
        else
            Preview->PrevPage();
        PumpUntilIdle();
        ASSERT_EQ(Page, Preview->GetCurrentPageNum());
        EXPECT_EQ(Expected().cx, Preview->HorzScrollBar()->Range());
        EXPECT_EQ(Expected().cy, Preview->VertScrollBar()->Range());
    }
}

} // namespace
