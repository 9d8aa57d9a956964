#include "RudUvud/support/PictureContainer.h"

#include "RudUvud/support/GifFile.h"
#include "RudUvud/support/WinMetafile.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Gdi.h"
#include "platform/win/PictureRead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

namespace {

bool HasPrefixNoCase(const AnsiString& S, const char* Prefix)
{
    const std::size_t N = std::strlen(Prefix);
    return S.size() >= N && UpperCase(S.substr(0, N)) == Prefix;
}

// Files whose picture cost more than it may be drawn for, by the file itself (its device, inode,
// size and times of change), whatever name they were read by, each with the most work it was
// refused at: a picture refused once is not priced again, in another cell or under another
// spelling of its name, for as much work or less, until the file changes. One that cannot be read
// at all (damaged, larger than can be drawn) is refused at any work. The most recent ones are
// kept.
constexpr std::size_t RefusedFilesKept = 1024;
// The budget of a picture refused with no account open: its own whole budget, so at any.
constexpr std::int64_t RefusedWhole = std::numeric_limits<std::int64_t>::max();

struct TRefusedFiles {
    std::mutex Lock;
    std::map<TPictureFileKey, std::int64_t> Budgets;
    std::deque<TPictureFileKey> Order;
};

TRefusedFiles& RefusedFiles()
{
    static TRefusedFiles Files;
    return Files;
}

// The work a read starting now may spend: what the open account (a cell's pictures) has left when
// that is less than Own, Own otherwise.
std::int64_t WorkLeft(std::int64_t Own)
{
    const PictureMeter* Account = PictureMeter::Current();
    if (!Account || Account->Budget().Work <= 0)
        return Own;
    return std::min(Own, std::max<std::int64_t>(Account->Budget().Work - Account->Work(), 1));
}

// Whether a read refused for its cost ended since the watch began: one inside an account (a
// cell's pictures) refuses the account, one outside counts on the thread's tally.
struct TRefusalWatch {
    const PictureMeter* Account = PictureMeter::Current();
    bool Before = Account && Account->Refused();
    std::int64_t Tallied = PictureReaderTally().Refused;
    bool Refused() const
    {
        return Account ? !Before && Account->Refused() : PictureReaderTally().Refused > Tallied;
    }
};

// The most work the file was refused at; 0 when it was not.
std::int64_t RefusedAt(const TPictureFileKey& Key)
{
    TRefusedFiles& Files = RefusedFiles();
    const std::lock_guard<std::mutex> Hold(Files.Lock);
    const auto Found = Key.Known ? Files.Budgets.find(Key) : Files.Budgets.end();
    return Found == Files.Budgets.end() ? 0 : Found->second;
}

void RememberRefused(const TPictureFileKey& Key, std::int64_t Budget)
{
    TRefusedFiles& Files = RefusedFiles();
    const std::lock_guard<std::mutex> Hold(Files.Lock);
    if (!Key.Known)
        return;
    const auto [At, Added] = Files.Budgets.emplace(Key, Budget);
    At->second = std::max(At->second, Budget);
    if (!Added)
        return;
    Files.Order.push_back(Key);
    if (Files.Order.size() > RefusedFilesKept) {
        Files.Budgets.erase(Files.Order.front());
        Files.Order.pop_front();
    }
}

// The sizes a picture's bytes were refused at, the most recent ones.
constexpr std::size_t RefusedSizesKept = 8;

thread_local std::int64_t FileBytesRead = 0;
thread_local std::int64_t StillsDecoded = 0;

// Still pictures of files decoded, by the file and the size they were decoded for, while a picture
// keeps them: a file named many ways (or in many cells) is decoded once for a size.
struct TSharedStill {
    TPictureFileKey File;
    Integer Width = 0, Height = 0;
    bool operator<(const TSharedStill& O) const
    {
        return std::tie(File, Width, Height) < std::tie(O.File, O.Width, O.Height);
    }
};

struct TSharedStills {
    std::mutex Lock;
    std::map<TSharedStill, std::weak_ptr<TBitmap>> Kept;
    std::size_t Live = 0;
};

TSharedStills& SharedStills()
{
    static TSharedStills Stills;
    return Stills;
}

// The files read inside the account under way (a cell's pictures), by the file itself: a file
// named many ways is read and paid for once, its bytes shared by the pictures of every name.
struct TAccountFiles {
    std::uint64_t Account = 0;
    std::map<TPictureFileKey, std::weak_ptr<const std::vector<Byte>>> Read;
};
thread_local TAccountFiles AccountFiles;

// The picture at a source: only as far as its format says it reaches, within what a picture of its
// declared size may cost to read (and within the account under way), and at most
// MaxPictureFileSize bytes; nullptr when it is refused or cannot be read.
std::shared_ptr<const std::vector<Byte>> ReadPictureBytes(const PictureSource& Source, std::int64_t Available)
{
    try {
        return std::make_shared<const std::vector<Byte>>(ReadPictureData(
            [&Source](std::uint8_t* Into, std::int64_t Most) {
                const std::int64_t Got = Source(Into, Most);
                FileBytesRead += std::max<std::int64_t>(Got, 0);
                return Got;
            },
            Available, MaxPictureFileSize));
    } catch (const Exception&) {
        return nullptr;
    }
}

// Reads the picture of a regular file; nullptr for anything else (devices, pipes and directories
// never end or make no sense as pictures). The open file is what is looked at, so a file swapped
// for a pipe or a device is refused, not waited on or read. Inside an account (a cell's pictures)
// reading is part of the picture's work, and a file the account read already (under any name) is
// not read again.
std::shared_ptr<const std::vector<Byte>> ReadPictureFile(const AnsiString& FileName, TPictureFileKey& Key)
{
    if (FileName.empty())
        return nullptr;
    const int In = FileOpen(FileName, fmOpenRead | fmShareDenyNone);
    if (In < 0)
        return nullptr;
    TScopeExit Closing([In] { ::close(In); });
    struct stat Info;
    TPictureFileKey Found{true, {}};
    if (::fstat(In, &Info) != 0 || !S_ISREG(Info.st_mode) || !FileIdentityOf(In, Found.File))
        return nullptr;
    Key = Found;
    PictureMeter* Account = PictureMeter::Current();
    if (Account) {
        if (AccountFiles.Account != Account->Serial())
            AccountFiles = TAccountFiles{Account->Serial(), {}};
        if (auto Found = AccountFiles.Read.find(Key); Found != AccountFiles.Read.end())
            if (std::shared_ptr<const std::vector<Byte>> Kept = Found->second.lock())
                return Kept;
    }
    std::shared_ptr<const std::vector<Byte>> Bytes = ReadPictureBytes(
        [In](std::uint8_t* Into, std::int64_t Most) -> std::int64_t {
            for (;;) {
                const ssize_t N = ::read(In, Into, std::size_t(Most));
                if (N < 0 && errno == EINTR)
                    continue;
                return N < 0 ? 0 : std::int64_t(N);
            }
        },
        std::int64_t(Info.st_size));
    if (Bytes && Account)
        AccountFiles.Read[Key] = Bytes;
    return Bytes;
}

bool IsJpeg(const std::vector<Byte>& Bytes)
{
    return Bytes.size() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8;
}

// A still shown at FitWidth x FitHeight (both above 0) is decoded only as large as that: a JPEG
// at the least of its scaled sizes covering it, a bitmap or a PNG row by row into the size shown,
// an icon's image that fills it; 0 x 0: at its own size.
HBITMAP DecodeStill(const std::vector<Byte>& Bytes, Integer FitWidth, Integer FitHeight)
{
    const Byte* P = Bytes.data();
    const std::size_t N = Bytes.size();
    if (FitWidth <= 0 || FitHeight <= 0)
        FitWidth = FitHeight = 0;
    if (N >= 2 && P[0] == 'B' && P[1] == 'M')
        return LoadBmp(P, N, FitWidth, FitHeight);
    if (N >= 8 && std::memcmp(P, "\x89PNG", 4) == 0)
        return LoadPng(P, N, FitWidth, FitHeight);
    if (IsJpeg(Bytes))
        return LoadJpeg(P, N, FitWidth, FitHeight);
    if (N >= 6 && P[0] == 0 && P[1] == 0 && (P[2] == 1 || P[2] == 2) && P[3] == 0)
        return LoadIcoFit(P, N, FitWidth, FitHeight).Image;
    if (IsWinMetafile(P, N))
        return PlayWinMetafile(P, N);
    return nullptr;
}

} // namespace

std::int64_t PictureFileBytesRead()
{
    return FileBytesRead;
}

std::int64_t PictureStillsDecoded()
{
    return StillsDecoded;
}

// ---- THTMLPicture ------------------------------------------------------------------------------

THTMLPicture::THTMLPicture() = default;
THTMLPicture::~THTMLPicture() = default;

Integer THTMLPicture::Width() const
{
    if (FMetafile)
        return FMetafileWidth * FLogPixels / 96;
    return FDecoded ? FDecoded->Width() * FLogPixels / 96 : 0;
}

Integer THTMLPicture::Height() const
{
    if (FMetafile)
        return FMetafileHeight * FLogPixels / 96;
    return FDecoded ? FDecoded->Height() * FLogPixels / 96 : 0;
}

void THTMLPicture::ForgetDecoded()
{
    FDecoded.reset();
    FMetafile = false;
    FMetafileWidth = FMetafileHeight = 0;
    FPlayed.reset();
    FPlayedRefusedAt = 0;
}

void THTMLPicture::ResetFrames()
{
    FRefusedSizes.clear();
    FGifLayout.reset();
    FFrameCount = -1;
    FNextFrameTime = -1;
    FTicks = -1;
}

void THTMLPicture::Assign(TPersistent* Source)
{
    FEmpty = true;
    ForgetDecoded();
    ResetFrames();
    FFrame = 1;
    if (!Source) {
        FShared.reset();
        return;
    }
    auto* Other = dynamic_cast<THTMLPicture*>(Source);
    if (!Other)
        return;
    FStretch = Other->FStretch;
    FFrame = Other->FFrame;
    FID = Other->FID;
    FShared = Other->FShared;
    FFile = Other->FFile;
    if (!Bytes().empty()) {
        FEmpty = false;
        try {
            LoadPicture();
        } catch (const Exception&) {
            // The bytes stay; the picture just draws nothing, as after a failed decode.
        }
    }
    Changed();
}

void THTMLPicture::LoadPicture()
{
    FFrameXPos = FFrameYPos = 0;
    FAnimWidth = FAnimHeight = 0;
    ForgetDecoded();
    HBITMAP Bitmap = nullptr;
    try {
        if (IsGIFFile()) {
            const TGifLayout& Layout = GifLayout();
            FAnimWidth = Layout.ScreenWidth;
            FAnimHeight = Layout.ScreenHeight;
            if (Layout.Frames.empty())
                throw EInvalidGraphic(SImageInvalidFormat);
            std::size_t Index = FFrame >= 1 && std::size_t(FFrame) <= Layout.Frames.size() ? FFrame - 1 : 0;
            FFrameXPos = Layout.Frames[Index].Left;
            FFrameYPos = Layout.Frames[Index].Top;
            Bitmap = GifDecodeFrame(Bytes().data(), Bytes().size(), Layout, Index);
        } else if (IsWinMetafile(Bytes().data(), Bytes().size())) {
            // Played when drawn, at the size drawn, for the part shown: a cell of a drawing of
            // any size costs what the cell's area is worth.
            int W = 0, H = 0;
            if (!WinMetafileSize(Bytes().data(), Bytes().size(), W, H))
                throw Exception(SImageInvalidFormat);
            FMetafile = true;
            FMetafileWidth = W;
            FMetafileHeight = H;
            return;
        } else {
            DecodeStillShown();
            return;
        }
    } catch (const EInvalidGraphic&) {
        throw Exception(SImageInvalidFormat);
    }
    if (!Bitmap)
        throw Exception(SImageInvalidFormat);
    auto Decoded = std::make_unique<TBitmap>();
    Decoded->SetHandle(Bitmap);
    FDecoded = std::move(Decoded);
}

void THTMLPicture::DecodeStillShown()
{
    const Integer W = FShowWidth, H = FShowHeight;
    const TSharedStill Key{FFile, W, H};
    TSharedStills& Stills = SharedStills();
    if (FFile.Known) {
        const std::lock_guard<std::mutex> Hold(Stills.Lock);
        const auto Found = Stills.Kept.find(Key);
        if (Found != Stills.Kept.end()) {
            if (std::shared_ptr<TBitmap> Kept = Found->second.lock()) {
                FDecoded = std::move(Kept);
                FDecodedForWidth = W;
                FDecodedForHeight = H;
                return;
            }
        }
    }
    ++StillsDecoded;
    HBITMAP Bitmap = DecodeStill(Bytes(), W, H);
    if (!Bitmap)
        throw EInvalidGraphic(SImageInvalidFormat);
    auto Decoded = std::make_shared<TBitmap>();
    Decoded->SetHandle(Bitmap);
    FDecoded = std::move(Decoded);
    FDecodedForWidth = W;
    FDecodedForHeight = H;
    if (!FFile.Known)
        return;
    const std::lock_guard<std::mutex> Hold(Stills.Lock);
    Stills.Kept[Key] = FDecoded;
    // The pictures no longer kept are forgotten once there are twice as many entries as were live.
    if (Stills.Kept.size() > 2 * Stills.Live + 64) {
        std::erase_if(Stills.Kept, [](const auto& Entry) { return Entry.second.expired(); });
        Stills.Live = Stills.Kept.size();
    }
}

void THTMLPicture::ReadBytes(TStream* Stream)
{
    const Int64 Count = Stream->Size() - Stream->Position();
    std::shared_ptr<const std::vector<Byte>> Read = ReadPictureBytes(
        [Stream](std::uint8_t* Into, std::int64_t Most) {
            return std::int64_t(Stream->Read(Into, Integer(Most)));
        },
        Count >= 0 ? Count : -1);
    FFile = TPictureFileKey{};
    FShared = Read ? std::move(Read) : std::make_shared<const std::vector<Byte>>();
    ResetFrames();
    FEmpty = Bytes().empty();
}

void THTMLPicture::LoadFromFile(const AnsiString& FileName)
{
    TPictureFileKey Key;
    std::shared_ptr<const std::vector<Byte>> File = ReadPictureFile(FileName, Key);
    if (!File)
        return;
    FShared = std::move(File);
    FFile = Key;
    ResetFrames();
    FEmpty = false;
    // Read inside a cell's drawing, the picture may spend what the cell has left; else its own.
    const std::int64_t Budget = WorkLeft(RefusedWhole);
    const bool Refused = RefusedAt(Key) >= Budget;
    const TRefusalWatch Read;
    try {
        // A metafile refused before keeps its size (it is played only when drawn, see
        // DrawMetafile); a picture of another kind refused before for as much is not decoded again.
        if (Refused && !IsWinMetafile(Bytes().data(), Bytes().size()))
            throw Exception(SImageInvalidFormat);
        LoadPicture();
    } catch (const Exception&) {
        // Refused for its cost: for as much work or less. Not read for another reason (damaged,
        // larger than can be drawn) while nothing had refused the cell's pictures: at any.
        if (Read.Refused())
            RememberRefused(Key, Budget);
        else if (!Refused && !Read.Before)
            RememberRefused(Key, RefusedWhole);
        FEmpty = true;
        ForgetDecoded();
        return;
    }
    Changed();
}

void THTMLPicture::LoadFromStream(TStream* Stream)
{
    if (!Stream)
        return;
    ReadBytes(Stream);
    if (FEmpty)
        return;
    LoadPicture();
    Changed();
}

void THTMLPicture::ReadData(TStream* Stream)
{
    if (!Stream)
        return;
    ReadBytes(Stream);
    if (!FEmpty)
        LoadPicture();
}

void THTMLPicture::SaveToStream(TStream* Stream)
{
    if (Stream && !Bytes().empty())
        Stream->WriteBuffer(Bytes().data(), Integer(Bytes().size()));
}

void THTMLPicture::WriteData(TStream* Stream)
{
    SaveToStream(Stream);
}

void THTMLPicture::LoadFromResourceName(const void*, const AnsiString& Name)
{
    const TEmbeddedResource* Res = FindEmbeddedResource(Name, "RCDATA");
    if (!Res)
        return;
    TMemoryStream Stream;
    Stream.WriteBuffer(Res->Data, Integer(Res->Size));
    Stream.Seek(0, soBeginning);
    LoadFromStream(&Stream);
}

void THTMLPicture::LoadFromResourceID(const void* Instance, Integer ResID)
{
    LoadFromResourceName(Instance, IntToStr(ResID));
}

void THTMLPicture::LoadFromURL(const AnsiString& URL)
{
    if (HasPrefixNoCase(URL, "RES://")) {
        FID = URL;
        // A resource that is not a picture must not break the paint that asked for it.
        try {
            LoadFromResourceName(nullptr, URL.substr(6));
        } catch (const Exception&) {
            FEmpty = true;
            ForgetDecoded();
        }
        return;
    }
    if (HasPrefixNoCase(URL, "FILE://")) {
        FID = URL;
        // A source written on the original platform may break its folders with '\'.
        const AnsiString Path = StoredFileName(URL.substr(7));
        if (!Path.empty())
            LoadFromFile(Path);
        return;
    }
    // Nothing is fetched from other addresses; the picture stays empty. An asynchronous request
    // marks the picture busy so that it is asked for once only.
    if (!FAsynchronous) {
        FURL = URL;
        FID = URL;
    } else if (!FBusy) {
        FURL = URL;
        FBusy = true;
    }
}

void THTMLPicture::DrawMetafile(TCanvas* ACanvas, const TRect& Rect)
{
    const Integer W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
    if (W <= 0 || H <= 0)
        return;
    // The part of the picture the canvas shows (its clip box: the cell being painted).
    RECT Clip{};
    if (GetClipBox(ACanvas->Handle(), &Clip) == ERROR)
        return;
    const TRect Part{std::max(Rect.Left, Clip.Left) - Rect.Left, std::max(Rect.Top, Clip.Top) - Rect.Top,
                     std::min(Rect.Right, Clip.Right) - Rect.Left,
                     std::min(Rect.Bottom, Clip.Bottom) - Rect.Top};
    if (Part.Right <= Part.Left || Part.Bottom <= Part.Top)
        return;
    // Drawn among other pictures (a cell's): none is played once one was refused or their budget is
    // spent, and a picture may spend what is left of it when that is less than its own.
    const PictureMeter* Among = PictureMeter::Current();
    const std::int64_t Budget =
        WorkLeft(WinMetafileBudget(Part.Right - Part.Left, Part.Bottom - Part.Top).Work);
    // A picture refused once is not priced again for as much work or less, for every part scrolled
    // to or size drawn at, nor one read from a file refused since for as much.
    FPlayedRefusedAt = std::max(FPlayedRefusedAt, RefusedAt(FFile));
    if (Budget <= FPlayedRefusedAt)
        return;
    if (W != FPlayedWidth || H != FPlayedHeight || !(Part == FPlayedPart)) {
        if (Among && Among->Refused())
            return;
        FPlayed.reset();
        FPlayedWidth = W;
        FPlayedHeight = H;
        FPlayedPart = Part;
        try {
            if (HBITMAP Bitmap = PlayWinMetafilePart(Bytes().data(), Bytes().size(), W, H,
                                                     RECT{Part.Left, Part.Top, Part.Right, Part.Bottom})) {
                FPlayed = std::make_unique<TBitmap>();
                FPlayed->SetHandle(Bitmap);
            } else {
                FPlayedRefusedAt = RefusedWhole; // not a picture at all
            }
        } catch (const EInvalidGraphic&) {
            // Costs more than the part shown may spend: the cell shows nothing of it.
            FPlayedRefusedAt = std::max(FPlayedRefusedAt, Budget);
            FPlayedWidth = FPlayedHeight = 0; // tried again for more
            RememberRefused(FFile, Budget);
        }
    }
    if (FPlayed)
        ACanvas->Draw(Rect.Left + Part.Left, Rect.Top + Part.Top, FPlayed.get());
}

void THTMLPicture::ShowAt(Integer W, Integer H)
{
    if (W <= 0 || H <= 0)
        W = H = 0;
    FShowWidth = W;
    FShowHeight = H;
    if (!FDecoded || FMetafile || IsGIFFile())
        return;
    // The still decoded serves while it covers the size shown and is at most twice as large (a
    // picture shown at two near sizes is not decoded for each); else it is decoded again, from
    // the bytes kept, for the size shown now, a larger one given up (the one held kept when that
    // is refused).
    // A size the bytes held were refused at is not tried again for as much work or less: the one
    // held is shown.
    const std::int64_t Budget = WorkLeft(RefusedWhole);
    const auto Refusal = std::find_if(FRefusedSizes.begin(), FRefusedSizes.end(),
                                      [&](const TRefusedSize& R) { return R.Width == W && R.Height == H; });
    if (Refusal != FRefusedSizes.end() && Refusal->Budget >= Budget)
        return;
    const Integer HeldW = FDecodedForWidth != 0 ? FDecodedForWidth : FDecoded->Width();
    const Integer HeldH = FDecodedForWidth != 0 ? FDecodedForHeight : FDecoded->Height();
    const bool Serves =
        W == 0 ? FDecodedForWidth == 0
               : (FDecodedForWidth == 0 || (W <= HeldW && H <= HeldH)) && HeldW <= 2 * W && HeldH <= 2 * H;
    if (Serves)
        return;
    const std::shared_ptr<TBitmap> Held = FDecoded;
    const Integer HeldForW = FDecodedForWidth, HeldForH = FDecodedForHeight;
    const TRefusalWatch Read;
    try {
        DecodeStillShown();
    } catch (const EInvalidGraphic&) {
        FDecoded = Held;
        FDecodedForWidth = HeldForW;
        FDecodedForHeight = HeldForH;
        // Refused for its cost, or while the cell's pictures were refused already: for as much
        // work or less. Else (damaged further on than was read before): at any.
        const std::int64_t At = Read.Refused() || Read.Before ? Budget : RefusedWhole;
        if (Refusal != FRefusedSizes.end()) {
            Refusal->Budget = std::max(Refusal->Budget, At);
        } else {
            if (FRefusedSizes.size() >= RefusedSizesKept)
                FRefusedSizes.erase(FRefusedSizes.begin());
            FRefusedSizes.push_back(TRefusedSize{W, H, At});
        }
    }
}

void THTMLPicture::Draw(TCanvas* ACanvas, const TRect& Rect)
{
    if (FEmpty || !ACanvas)
        return;
    if (FMetafile) {
        if (FStretch) {
            DrawMetafile(ACanvas, Rect);
        } else {
            const Integer Ppi = ACanvas->Font()->PixelsPerInch();
            DrawMetafile(ACanvas, TRect{Rect.Left, Rect.Top, Rect.Left + FMetafileWidth * Ppi / 96,
                                        Rect.Top + FMetafileHeight * Ppi / 96});
        }
        return;
    }
    if (!FDecoded)
        return;
    if (FStretch) {
        ACanvas->StretchDraw(Rect, FDecoded.get());
        return;
    }
    const Integer Ppi = ACanvas->Font()->PixelsPerInch();
    const Integer W = FDecoded->Width() * Ppi / 96, H = FDecoded->Height() * Ppi / 96;
    if (W == FDecoded->Width() && H == FDecoded->Height())
        ACanvas->Draw(Rect.Left, Rect.Top, FDecoded.get());
    else
        ACanvas->StretchDraw(TRect{Rect.Left, Rect.Top, Rect.Left + W, Rect.Top + H}, FDecoded.get());
}

Integer THTMLPicture::GetMaxWidth() const
{
    if (!Decoded())
        return 0;
    return FAnimWidth != 0 ? FAnimWidth : Width();
}

Integer THTMLPicture::GetMaxHeight() const
{
    if (!Decoded())
        return 0;
    return FAnimHeight != 0 ? FAnimHeight : Height();
}

const TGifLayout& THTMLPicture::GifLayout()
{
    if (!FGifLayout)
        FGifLayout = std::make_unique<TGifLayout>(GifWalk(Bytes().data(), Bytes().size()));
    return *FGifLayout;
}

bool THTMLPicture::IsGIFFile() const
{
    return Bytes().size() > 4 && std::memcmp(Bytes().data(), "GIF8", 4) == 0;
}

Integer THTMLPicture::GetFrameCount()
{
    if (FFrameCount != -1)
        return FFrameCount;
    if (!IsGIFFile())
        return -1;
    FFrameCount = Integer(GifLayout().Frames.size());
    return FFrameCount;
}

Integer THTMLPicture::GetFrameTime(Integer n)
{
    if (!IsGIFFile() || n < 1)
        return -1;
    const TGifLayout& Layout = GifLayout();
    if (std::size_t(n) > Layout.Frames.size())
        return -1;
    return Layout.Frames[std::size_t(n) - 1].Delay;
}

void THTMLPicture::SetFrame(Integer n)
{
    FFrame = n;
    if (Bytes().empty())
        return;
    LoadPicture();
    if (OnFrameChange)
        OnFrameChange(this);
}

void THTMLPicture::FrameNext()
{
    FFrame = FFrame < GetFrameCount() ? FFrame + 1 : 1;
}

void THTMLPicture::FramePrev()
{
    FFrame = FFrame > 1 ? FFrame - 1 : std::max<Integer>(GetFrameCount(), 1);
}

bool THTMLPicture::Step()
{
    if (GetFrameCount() < 2 || FEmpty)
        return false;
    if (FNextFrameTime == -1)
        FNextFrameTime = GetFrameTime(FFrame);
    bool Moved = false;
    if (FTicks * 10 >= FNextFrameTime) {
        FrameNext();
        try {
            SetFrame(FFrame);
        } catch (const Exception&) {
            // A damaged frame is skipped; the animation timer must not fail.
        }
        FNextFrameTime += std::max<Integer>(GetFrameTime(FFrame), 0);
        Moved = true;
    }
    ++FTicks;
    return Moved;
}

void THTMLPicture::DownLoadProgress(DWORD Size, DWORD TotSize)
{
    if (OnDownLoadProgress)
        OnDownLoadProgress(this, Size, TotSize);
}

void THTMLPicture::DownLoadCancel(bool& Cancel)
{
    if (OnDownLoadCancel)
        OnDownLoadCancel(this, Cancel);
}

void THTMLPicture::DownLoadComplete()
{
    if (OnDownLoadComplete)
        OnDownLoadComplete(this);
}

void THTMLPicture::DownLoadError(const AnsiString& Err)
{
    if (OnDownLoadError)
        OnDownLoadError(this, Err);
}

// ---- THTMLPictureCache ---------------------------------------------------------------------------

THTMLPictureCache::~THTMLPictureCache()
{
    ClearPictures();
}

THTMLPicture* THTMLPictureCache::AddPicture()
{
    auto* Picture = New<THTMLPicture>();
    Add(Picture);
    return Picture;
}

THTMLPicture* THTMLPictureCache::FindPicture(const AnsiString& Name) const
{
    for (Integer I = 0; I < Count(); ++I)
        if (GetPicture(I)->ID() == Name)
            return GetPicture(I);
    return nullptr;
}

THTMLPicture* THTMLPictureCache::GetPicture(Integer Index) const
{
    return static_cast<THTMLPicture*>(Items(Index));
}

void THTMLPictureCache::SetPicture(Integer Index, THTMLPicture* Value)
{
    THTMLPicture* Old = GetPicture(Index);
    SetItems(Index, Value);
    if (Old != Value)
        delete Old;
}

void THTMLPictureCache::ClearPictures()
{
    for (Integer I = 0; I < Count(); ++I)
        delete GetPicture(I);
    Clear();
}

bool THTMLPictureCache::Animate()
{
    bool Moved = false;
    for (Integer I = 0; I < Count(); ++I)
        Moved = GetPicture(I)->Step() || Moved;
    return Moved;
}

// ---- Collection and container ------------------------------------------------------------------

TPictureItem::TPictureItem(TCollection* Collection)
    : TCollectionItem(Collection), FPicture(std::make_unique<THTMLPicture>())
{
}

TPictureItem::~TPictureItem() = default;

void TPictureItem::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TPictureItem*>(Source);
    if (!Other) {
        TCollectionItem::Assign(Source);
        return;
    }
    FPicture->Assign(Other->FPicture.get());
    FName = Other->FName;
    FTag = Other->FTag;
}

TPictureCollection::TPictureCollection(TComponent* AOwner)
    : TOwnedCollection(AOwner, ItemClassOf<TPictureItem>())
{
}

bool TPictureCollection::Animate()
{
    bool Moved = false;
    for (Integer I = 0; I < Count(); ++I)
        Moved = Items(I)->Picture()->Step() || Moved;
    return Moved;
}

TPictureContainer::TPictureContainer(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TPictureCollection>(this))
{
}

TPictureContainer::~TPictureContainer() = default;

AnsiString TPictureContainer::Version() const
{
    const std::uint32_t Nr = 0x01000000; // major 1, minor 0, release 0, build 0
    return IntToStr(Nr >> 24) + "." + IntToStr((Nr >> 16) & 0xFF) + "." + IntToStr((Nr >> 8) & 0xFF) + "." +
           IntToStr(Nr & 0xFF);
}

THTMLPicture* TPictureContainer::FindPicture(const AnsiString& Name)
{
    const AnsiString Wanted = UpperCase(Name);
    for (Integer I = 0; I < FItems->Count(); ++I)
        if (UpperCase(FItems->Items(I)->Name()) == Wanted)
            return FItems->Items(I)->Picture();
    return nullptr;
}

// ---- THTMLImage --------------------------------------------------------------------------------

THTMLImage::THTMLImage(TComponent* AOwner)
    : TGraphicControl(AOwner), FHTMLPicture(std::make_unique<THTMLPicture>())
{
    SetBounds(Left(), Top(), 100, 100);
    FHTMLPicture->OnChange = [this](TObject*) { Invalidate(); };
    FHTMLPicture->OnDownLoadError = [this](TObject*, const AnsiString& Err) {
        if (OnDownLoadError)
            OnDownLoadError(this, Err);
    };
    FHTMLPicture->OnDownLoadComplete = [this](TObject*) {
        if (OnDownLoadComplete)
            OnDownLoadComplete(this);
    };
    FHTMLPicture->OnDownLoadCancel = [this](TObject*, bool& Cancel) {
        if (OnDownLoadCancel)
            OnDownLoadCancel(this, Cancel);
    };
    FHTMLPicture->OnDownLoadProgress = [this](TObject*, DWORD Size, DWORD Total) {
        if (OnDownLoadProgress)
            OnDownLoadProgress(this, Size, Total);
    };
}

THTMLImage::~THTMLImage() = default;

void THTMLImage::SetHTMLPicture(THTMLPicture* Value)
{
    FHTMLPicture->Assign(Value);
    Invalidate();
}

void THTMLImage::SetPicturePosition(TPicturePosition Value)
{
    if (Value != FPicturePosition) {
        FPicturePosition = Value;
        Invalidate();
    }
}

void THTMLImage::Loaded()
{
    TGraphicControl::Loaded();
    FHTMLPicture->SetLogPixels(Canvas()->Font()->PixelsPerInch());
}

void THTMLImage::Paint()
{
    THTMLPicture* P = FHTMLPicture.get();
    if (!P || P->Empty())
        return;
    const Integer PW = P->Width(), PH = P->Height();
    const Integer DX = std::max<Integer>(Width() - PW, 0), DY = std::max<Integer>(Height() - PH, 0);
    auto DrawAt = [&](Integer X, Integer Y) { P->Draw(Canvas(), TRect{X, Y, X + PW, Y + PH}); };
    switch (FPicturePosition) {
    case bpTopLeft:
        DrawAt(0, 0);
        break;
    case bpTopRight:
        DrawAt(DX, 0);
        break;
    case bpBottomLeft:
        DrawAt(0, DY);
        break;
    case bpBottomRight:
        DrawAt(DX, DY);
        break;
    case bpCenter:
        DrawAt(DX / 2, DY / 2);
        break;
    case bpTiled:
        if (PW > 0 && PH > 0)
            for (Integer Y = 0; Y < Height(); Y += PH)
                for (Integer X = 0; X < Width(); X += PW)
                    DrawAt(X, Y);
        break;
    case bpStretched: {
        const bool Was = P->GetStretched();
        P->SetStretched(true);
        P->Draw(Canvas(), TRect{0, 0, Width(), Height()});
        P->SetStretched(Was);
        break;
    }
    }
}
