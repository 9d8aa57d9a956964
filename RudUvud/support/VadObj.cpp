/*
 * Supporting objects for the grid: integer lists kept in pointer slots, sort orders, an arrow
 * popup, a popup button, controls placed at cells, a cached file picture, a line list read through
 * a cursor, and helpers for theme checks and gradients. TIntList stores each integer in a TList
 * slot and reports every Add, Delete and SetInteger to OnChange with its FCol and FRow.
 * TSortIndexList builds on it and packs a column and its direction into one integer. TControlList
 * registers a watcher for free notifications, so a control freed elsewhere drops out of the list.
 * TFilePicture reads its file only at paint time, and only again when the file's stat stamp
 * changes.
 */
#include "RudUvud/support/VadObj.h"

#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdozDraw.h"
#include "RudUvud/support/VadXPVS.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Windows.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

Pointer AsPointer(Integer Value)
{
    // The value goes through intptr_t, so it comes back from the slot unchanged: -5 stored is read
    // as -5.
    return reinterpret_cast<Pointer>(static_cast<std::intptr_t>(Value));
}

Integer AsInteger(Pointer Item)
{
    return static_cast<Integer>(reinterpret_cast<std::intptr_t>(Item));
}

// The top bit of a sort entry marks a descending column, and the lower 31 bits hold the column.
constexpr std::uint32_t DescendingBit = 0x80000000u;

} // namespace

// ---- TIntList ------------------------------------------------------------------------------------

void TIntList::Changed()
{
    if (OnChange)
        OnChange(this, FCol, FRow);
}

Integer TIntList::GetInteger(Integer Index) const
{
    return AsInteger(TList::Items(Index));
}

void TIntList::SetInteger(Integer Index, Integer Value)
{
    SetItems(Index, AsPointer(Value));
    Changed();
}

Integer TIntList::Add(Integer Value)
{
    const Integer Index = TList::Add(AsPointer(Value));
    Changed();
    return Index;
}

void TIntList::Insert(Integer Index, Integer Value)
{
    TList::Insert(Index, AsPointer(Value));
}

void TIntList::Delete(Integer Index)
{
    TList::Delete(Index);
    Changed();
}

Integer TIntList::IndexOfValue(Integer Value) const
{
    // Linear search for the first equal item; -1 when the value is absent.
    for (Integer I = 0; I < Count(); ++I)
        if (GetInteger(I) == Value)
            return I;
    return -1;
}

void TIntList::DeleteValue(Integer Value)
{
    // Only the first occurrence is removed, so duplicates of the value stay listed.
    const Integer Index = IndexOfValue(Value);
    if (Index >= 0)
        Delete(Index);
}

bool TIntList::HasValue(Integer Value) const
{
    return IndexOfValue(Value) >= 0;
}

AnsiString TIntList::GetStrValue() const
{
    // Items are joined by commas: {3, -1, 7} gives "3,-1,7", and an empty list gives an empty
    // string.
    AnsiString Result;
    for (Integer I = 0; I < Count(); ++I) {
        if (I > 0)
            Result += ',';
        Result += IntToStr(GetInteger(I));
    }
    return Result;
}

void TIntList::SetStrValue(const AnsiString& Value)
{
    // Converted in full first, so a bad item leaves the list as it was.
    TStringList Parts;
    Parts.SetCommaText(Value);
    std::vector<Integer> Values;
    for (Integer I = 0; I < Parts.Count(); ++I)
        Values.push_back(StrToInt(Parts.Strings(I)));
    // Each Add below fires OnChange once, so a load of n values notifies n times.
    Clear();
    for (Integer V : Values)
        Add(V);
}

// ---- TSortIndexList ----------------------------------------------------------------------------

void TSortIndexList::AddIndex(Integer ColumnIndex, bool Ascending)
{
    // The column's own top bit is dropped before the direction goes in: column 3 descending is
    // stored as 0x80000003, a negative Integer.
    std::uint32_t Item = std::uint32_t(ColumnIndex) & ~DescendingBit;
    if (!Ascending)
        Item |= DescendingBit;
    Add(Integer(Item));
}

Integer TSortIndexList::FindIndex(Integer ColumnIndex) const
{
    // The argument is masked as well, so a raw stored entry finds its column whatever its
    // direction.
    for (Integer I = 0; I < Count(); ++I)
        if (GetSortColumns(I) == (ColumnIndex & Integer(~DescendingBit)))
            return I;
    return -1;
}

void TSortIndexList::ToggleIndex(Integer ColumnIndex)
{
    const Integer Index = FindIndex(ColumnIndex);
    if (Index >= 0)
        SetInteger(Index, Integer(std::uint32_t(GetInteger(Index)) ^ DescendingBit));
}

Integer TSortIndexList::GetSortColumns(Integer Index) const
{
    return Integer(std::uint32_t(GetInteger(Index)) & ~DescendingBit);
}

void TSortIndexList::SetSortColumns(Integer Index, Integer Value)
{
    const std::uint32_t Old = std::uint32_t(GetInteger(Index));
    // The old direction bit is kept and only the column bits are replaced.
    SetInteger(Index, Integer((Old & DescendingBit) | (std::uint32_t(Value) & ~DescendingBit)));
}

bool TSortIndexList::GetSortDirections(Integer Index) const
{
    // True means ascending, that is, the top bit is clear.
    return (std::uint32_t(GetInteger(Index)) & DescendingBit) == 0;
}

void TSortIndexList::SetSortDirections(Integer Index, bool Value)
{
    const std::uint32_t Old = std::uint32_t(GetInteger(Index));
    SetInteger(Index, Integer(Value ? Old & ~DescendingBit : Old | DescendingBit));
}

AnsiString TSortIndexList::SaveToString() const
{
    AnsiString Result;
    for (Integer I = 0; I < Count(); ++I) {
        if (I > 0)
            Result += ';';
        Result += GetSortDirections(I) ? 'u' : 'd';
        // Only the low 16 bits of the column are written: ascending 2 then descending 5 gives
        // "u2;d5".
        Result += IntToStr(GetSortColumns(I) & 0xFFFF);
    }
    return Result;
}

void TSortIndexList::LoadFromString(const AnsiString& Value)
{
    Clear();
    std::size_t From = 0;
    // The test uses <= so the text after the last ';' is still read. For "u2;d5" the entry "u2"
    // comes first, then "d5" ends at npos, and From becomes 6 and ends the loop. A trailing ';'
    // yields an empty entry that is skipped.
    while (From <= Value.size()) {
        std::size_t End = Value.find(';', From);
        if (End == AnsiString::npos)
            End = Value.size();
        const AnsiString Entry = Value.substr(From, End - From);
        From = End + 1;
        if (Entry.size() < 2)
            continue;
        // A stored sort order is read from settings files: a column that is not a number is
        // left out rather than becoming a column the grid does not have.
        Integer Column = 0;
        if (!TryStrToInt(Entry.substr(1), Column) || Column < 0)
            continue;
        // Only 'u' means ascending; any other first letter is read as descending.
        AddIndex(Column, Entry[0] == 'u');
    }
}

// ---- TArrowWindow ------------------------------------------------------------------------------

std::array<TPoint, 7> TArrowWindow::ArrowPoints(TArrowDirection Direction)
{
    // Each direction has seven vertices inside an 11 by 11 box; arrRight and any value outside the
    // switch take the last shape.
    switch (Direction) {
    case arrUp:
        return {TPoint{5, 0}, {10, 5}, {7, 5}, {7, 9}, {3, 9}, {3, 5}, {0, 5}};
    case arrDown:
        return {TPoint{3, 0}, {7, 0}, {7, 4}, {9, 4}, {5, 8}, {1, 4}, {3, 4}};
    case arrLeft:
        return {TPoint{0, 3}, {0, 7}, {4, 7}, {4, 10}, {8, 5}, {4, 0}, {4, 3}};
    case arrRight:
        break;
    }
    return {TPoint{0, 5}, {4, 10}, {4, 7}, {8, 7}, {8, 3}, {4, 3}, {4, 0}};
}

TArrowWindow::TArrowWindow(TComponent* AOwner, TArrowDirection Direction)
    : TPanel(AOwner), FDirection(Direction), FArrow(ArrowPoints(Direction))
{
    SetColor(0x00FF00);
    // A parent is set only when the owner is a windowed control, and the arrow stays hidden until
    // shown.
    if (auto* Parent = dynamic_cast<TWinControl*>(AOwner))
        SetParent(Parent);
    SetVisible(false);
}

void TArrowWindow::CreateParams(TCreateParams& Params)
{
    TPanel::CreateParams(Params);
    // The style is replaced rather than extended, so the popup has no border or caption.
    Params.Style = WS_POPUP;
}

void TArrowWindow::CreateWnd()
{
    TPanel::CreateWnd();
    // Only the arrow shows: the window is cut to its polygon.
    HRGN Region = CreatePolygonRgn(FArrow.data(), int(FArrow.size()), WINDING);
    SetWindowRgn(Handle(), Region, TRUE);
}

void TArrowWindow::Paint()
{
    // The whole client area is filled, and the window region clips the fill to the arrow.
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Pen()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// ---- TPopupButton ------------------------------------------------------------------------------

TPopupButton::TPopupButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetDoubleBuffered(true);
    SetColor(TColor(0x8000000F)); // clBtnFace
}

void TPopupButton::SetCaption(const AnsiString& Value)
{
    FCaption = Value;
    Invalidate();
}

void TPopupButton::SetFlat(bool Value)
{
    FFlat = Value;
    Invalidate();
}

void TPopupButton::SetGradFrom(TColor Value)
{
    FGradFrom = Value;
    Invalidate();
}

void TPopupButton::SetGradTo(TColor Value)
{
    FGradTo = Value;
    Invalidate();
}

void TPopupButton::SetGradMirrorFrom(TColor Value)
{
    FGradMirrorFrom = Value;
    Invalidate();
}

void TPopupButton::SetGradMirrorTo(TColor Value)
{
    FGradMirrorTo = Value;
    Invalidate();
}

void TPopupButton::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // A disabled popup takes no mouse or keyboard input, and CS_SAVEBITS keeps the pixels under it
    // for when it is hidden.
    Params.Style = WS_POPUP | WS_DISABLED | WS_BORDER;
    Params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupButton::CreateWnd()
{
    TCustomControl::CreateWnd();
    // The window is raised above others without activation, so it does not take focus from the
    // grid.
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TPopupButton::Paint()
{
    PaintTo(Canvas(), ClientRect());
}

void TPopupButton::PaintTo(TCanvas* ACanvas, const TRect& Client)
{
    TRect R = Client;
    if (!FFlat)
        Frame3D(ACanvas, R, 0xFFFFFF, 0x808080, 1);
    DrawVistaGradient(ACanvas, Client, FGradFrom, FGradTo, FGradMirrorFrom, FGradMirrorTo, true, clNone,
                      false, true);
    SetBkMode(ACanvas->Handle(), TRANSPARENT);
    // A caption that contains "</" is drawn as markup with a 2-pixel inset, and its link and
    // control outputs are ignored; any other caption is centred at the top and shortened with an
    // ellipsis.
    if (FCaption.find("</") != AnsiString::npos) {
        AnsiString Anchor, Strip, Focus, Hint, CtrlID, CtrlVal, CtrlType;
        Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
        TRect MouseRect{}, CtrlRect{};
        const TRect Box{Client.Left + 2, Client.Top + 2, Client.Right, Client.Bottom};
        HTMLDrawEx(ACanvas, FCaption, Box, FImages, 0, 0, -1, -1, 2, false, false, false, false, true, false,
                   false, false, 1.0, 0xFF0000, clNone, clNone, 0x808080, Anchor, Strip, Focus, Hint, XSize,
                   YSize, Links, MouseLink, MouseRect, CtrlRect, CtrlID, CtrlVal, CtrlType, nullptr, nullptr,
                   HandleAllocated() ? Handle() : nullptr);
    } else {
        TRect Text = Client;
        DrawText(ACanvas->Handle(), FCaption.c_str(), int(FCaption.size()), &Text,
                 DT_CENTER | DT_TOP | DT_END_ELLIPSIS);
    }
}

// ---- TControlList ------------------------------------------------------------------------------

// Receives the free notifications of the listed controls.
class TControlList::TWatcher : public TComponent {
public:
    // The watcher has no owner; the list's unique_ptr frees it.
    explicit TWatcher(TControlList* AList) : TComponent(nullptr), FList(AList) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // opRemove arrives while a watched control is being freed, and each entry that points at
        // it is dropped.
        if (Operation == opRemove)
            FList->ControlDestroyed(AComponent);
    }

private:
    TControlList* FList;
};

TControlList::TControlList() : FWatcher(std::make_unique<TWatcher>(this)) {}

TControlList::~TControlList()
{
    // Entries are removed from the end, so indexes stay valid, and their notifications are
    // unregistered in the body, before the member FWatcher is destroyed.
    while (Count() > 0)
        RemoveControl(Count() - 1);
}

void TControlList::AddControl(Integer X, Integer Y, TControl* AControl)
{
    Add(new TControlItem(X, Y, AControl));
    // A null control can be listed, but it is not watched.
    if (AControl)
        AControl->FreeNotification(FWatcher.get());
}

Integer TControlList::ControlIndex(Integer X, Integer Y) const
{
    // The first entry placed at the cell X, Y is returned; -1 when none is there.
    for (Integer I = 0; I < Count(); ++I)
        if (GetControl(I)->X == X && GetControl(I)->Y == Y)
            return I;
    return -1;
}

TControlItem* TControlList::GetControl(Integer Index) const
{
    return static_cast<TControlItem*>(Items(Index));
}

bool TControlList::HasHandle(HWND Handle) const
{
    for (Integer I = 0; I < Count(); ++I) {
        // Only windowed controls that already have a handle are compared.
        auto* Windowed = dynamic_cast<TWinControl*>(GetControl(I)->Control);
        if (Windowed && Windowed->HandleAllocated() && Windowed->Handle() == Handle)
            return true;
    }
    return false;
}

void TControlList::RemoveControl(Integer Index)
{
    TControlItem* Item = GetControl(Index);
    Delete(Index);
    // A control can sit at several cells, so the notification is removed only with its last entry;
    // otherwise the remaining entries would miss its free notice.
    bool StillListed = false;
    for (Integer I = 0; I < Count(); ++I)
        StillListed = StillListed || GetControl(I)->Control == Item->Control;
    if (Item->Control && !StillListed)
        Item->Control->RemoveFreeNotification(FWatcher.get());
    delete Item;
}

void TControlList::ControlDestroyed(TComponent* AControl)
{
    // The loop runs backwards so that Delete does not skip the entry after a removed one.
    // Unregistering is not needed here because the control is going away.
    for (Integer I = Count() - 1; I >= 0; --I) {
        if (GetControl(I)->Control == AControl) {
            TControlItem* Item = GetControl(I);
            Delete(I);
            delete Item;
        }
    }
}

// ---- TFilePicture ------------------------------------------------------------------------------

namespace {

bool IsRegularFile(const AnsiString& Name)
{
    struct stat Info;
    return ::stat(Name.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

} // namespace

TFilePicture::TFilePicture() = default;
TFilePicture::~TFilePicture() = default;

void TFilePicture::Assign(TPersistent* Source)
{
    if (auto* Other = dynamic_cast<TFilePicture*>(Source)) {
        FFilename = Other->FFilename;
        FWidth = Other->FWidth;
        FHeight = Other->FHeight;
        return;
    }
    TPersistent::Assign(Source);
}

void TFilePicture::SetFilename(const AnsiString& Value)
{
    FFilename = Value;
    FWidth = FHeight = 0;
    FCache.reset();
    if (Value.empty())
        return;
    // On this throw FFilename is already set and the size is 0.
    if (!IsRegularFile(Value))
        throw EFOpenError("Cannot open file \"" + Value + "\". Not a regular file");
    // The picture is loaded only to measure it and is not cached, so LoadCached reads the file
    // again at the first paint.
    auto Picture = std::make_unique<TPicture>();
    Picture->LoadFromFile(Value);
    FWidth = Picture->Width();
    FHeight = Picture->Height();
}

void TFilePicture::SetFilenameUnread(const AnsiString& Value)
{
    // The name is taken without touching the file, so the size stays 0 and the picture is read at
    // paint.
    FFilename = Value;
    FWidth = FHeight = 0;
    FCache.reset();
}

bool TFilePicture::LoadCached()
{
    // Only a regular file is read: a pipe or device named as a picture would block the painting.
    struct stat Info;
    if (::stat(FFilename.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    // Device, inode, size and modification time in seconds and nanoseconds form the stamp, and a
    // change in any of them forces a reload.
    const TStamp Stamp{static_cast<unsigned long long>(Info.st_dev),
                       static_cast<unsigned long long>(Info.st_ino), static_cast<long long>(Info.st_size),
                       static_cast<long long>(Info.st_mtim.tv_sec),
                       static_cast<long long>(Info.st_mtim.tv_nsec)};
    if (FCache && FCachedName == FFilename && FCachedStamp == Stamp)
        return true;
    auto Picture = std::make_unique<TPicture>();
    try {
        Picture->LoadFromFile(FFilename);
    } catch (const Exception&) {
        // A failed load keeps the previous cache with its old stamp, so the stamp still differs
        // and the next paint tries the file again.
        return false;
    }
    FCache = std::move(Picture);
    FCachedName = FFilename;
    FCachedStamp = Stamp;
    return true;
}

void TFilePicture::DrawPicture(TCanvas* Canvas, const TRect& R)
{
    // Painting never fails on a picture file that went missing or bad: it draws nothing.
    if (FFilename.empty() || !Canvas || !LoadCached() || !FCache->Graphic())
        return;
    Canvas->StretchDraw(R, FCache->Graphic());
}

// ---- TFileStringList ---------------------------------------------------------------------------

void TFileStringList::Reset()
{
    // The read cursor goes back to the first line and any pending prefix is dropped.
    FCursor = 0;
    FPending.clear();
}

void TFileStringList::ReadLn(AnsiString& S)
{
    S = Strings(FCursor);
    ++FCursor;
}

void TFileStringList::WriteLn(const AnsiString& S)
{
    // The pending text and S become one new line.
    Add(FPending + S);
    FPending.clear();
}

// ---- Shared system tests -----------------------------------------------------------------------

Integer GetFileVersion(const AnsiString& FileName)
{
    DWORD MS = 0, LS = 0;
    if (!GetLibraryFileVersion(FileName.c_str(), MS, LS))
        return -1;
    // The most significant version word is returned, with major in the high 16 bits: version 6.0
    // gives 0x00060000, and a failure gives -1.
    return Integer(MS);
}

bool IsWinXPSystem()
{
    return IsWinXP;
}

bool IsVisualStylesActive()
{
    // Shifting by 16 gives the major version, and it must be 6 or more; a failed lookup gives -1
    // here and fails the test.
    return IsWinXPSystem() && VadXPVS().ThemeActive() && (GetFileVersion("COMCTL32.DLL") >> 16) > 5;
}

Integer CurrentXPColorScheme()
{
    themeapi::TThemeLoader& Theme = VadXPVS();
    if (!IsWinXPSystem() || !Theme.ThemeActive() || !Theme.GetCurrentThemeName)
        return 0;
    // 255 is passed for 256-character zeroed buffers, so the last character always stays a
    // terminator.
    char16_t File[256]{}, Color[256]{}, Size[256]{};
    if (Theme.GetCurrentThemeName(File, 255, Color, 255, Size, 255) != S_OK)
        return 0;
    const std::u16string Name(Color);
    if (Name == u"NormalColor")
        return 1;
    if (Name == u"HomeStead")
        return 2;
    if (Name == u"Metallic")
        return 3;
    return 0;
}

void DrawBandedGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, bool Horizontal, const TRect& R,
                        Integer Bands, TColor BorderColor)
{
    // A band count of zero or less is treated as one band.
    if (Bands <= 0)
        Bands = 1;
    const COLORREF From = ColorToRGB(FromColor), To = ColorToRGB(ToColor);
    const int Extent = Horizontal ? R.Width() : R.Height();
    const double Step = double(Extent) / Bands;
    // Part interpolates one byte channel of the COLORREF: shift 0 is red, 8 is green and 16 is
    // blue. From 0 to 255 over 4 bands, band 2 gets 0 + nearbyint(127.5) = 128.
    auto Part = [&](int Shift, int I) {
        const int A = int((From >> Shift) & 0xFF), B = int((To >> Shift) & 0xFF);
        return (A + int(std::nearbyint(double(I) * (B - A) / Bands))) & 0xFF;
    };
    for (Integer I = 0; I < Bands; ++I) {
        const TColor Color = TColor(Part(0, I) | (Part(8, I) << 8) | (Part(16, I) << 16));
        Canvas->Pen()->SetColor(Color);
        Canvas->Brush()->SetColor(Color);
        // With Extent 10 and 4 bands, Step is 2.5, the starts are 0, 2, 5 and 8, and each band is
        // nearbyint(2.5) + 1 = 3 long, so neighbouring bands overlap and rounding leaves no gap.
        // The pen carries the band colour, so each band's outline matches its fill.
        const Integer Start = Integer(std::nearbyint(I * Step));
        const Integer Length = Integer(std::nearbyint(Step)) + 1;
        if (Horizontal)
            Canvas->Rectangle(R.Left + Start, R.Top, R.Left + Start + Length, R.Bottom);
        else
            Canvas->Rectangle(R.Left, R.Top + Start, R.Right, R.Top + Start + Length);
    }
    if (BorderColor != clNone) {
        // A clear brush makes Rectangle draw only the border over the bands.
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->Pen()->SetColor(BorderColor);
        Canvas->Rectangle(R);
    }
}
