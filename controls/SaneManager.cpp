/*
 * Implements an image acquisition source manager, called like a TWAIN entry point, on top of SANE.
 * SaneDSMEntry routes each group, data type and message to handlers that share one process-wide
 * TSaneSession holding the open flag, SANE's device list, the open device, the pending condition
 * code and the last scan's parameters. The calls must come in order: open the manager (sane_init),
 * find and open a source (sane_open), enable it, which applies options from the environment, may
 * show the source dialog and posts a ready event, then transfer. A transfer reads the SANE frames
 * into memory, and SaneFramesToDib turns them into a packed bottom-up DIB in global memory. A
 * failure stores a condition code and optional text, read back later through DAT_STATUS and
 * SaneManagerError.
 */
#include "controls/SaneManager.h"

#include "controls/SaneDialogs.h"

#include "platform/rtl/Threads.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"

#include <sane/sane.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A scan larger than this is refused: a device (or its driver) that reports a page of this
// size is not to be believed.
constexpr std::size_t MaxImageBytes = 256u * 1024 * 1024;

// Devices belongs to SANE and holds only until the next sane_get_devices or sane_exit. Next is the
// cursor for MSG_GETNEXT. Condition waits for the next DAT_STATUS, which clears it. Pending is the
// transfer count reported by DAT_PENDINGXFERS. Last and Resolution describe the most recent
// transfer for DAT_IMAGEINFO.
struct TSaneSession {
    bool Open = false;
    const SANE_Device** Devices = nullptr;
    int Next = 0;
    SANE_Handle Handle = nullptr;
    HWND Parent = nullptr;
    TW_UINT16 Condition = TWCC_SUCCESS;
    TW_UINT16 Pending = 0;
    SANE_Parameters Last{};
    double Resolution = 0;
    std::string DeviceName;
};

TSaneSession& Session()
{
    // One instance per process; opening and closing the manager reset it by assigning a fresh
    // TSaneSession.
    static TSaneSession S;
    return S;
}

UINT EventMessage()
{
    // Registered once; DAT_EVENT compares incoming messages against this same id to pick out the
    // events that MSG_ENABLEDS posts.
    static const UINT Msg = RegisterWindowMessage("TWAIN stand-in event");
    return Msg;
}

// SANE_STATUS_JAMMED and SANE_STATUS_NO_DOCS both map to TWCC_PAPERJAM; any status not listed,
// such as an I/O error, maps to TWCC_OPERATIONERROR.
TW_UINT16 ConditionOf(SANE_Status Status)
{
    switch (Status) {
    case SANE_STATUS_GOOD:
        return TWCC_SUCCESS;
    case SANE_STATUS_DEVICE_BUSY:
        return TWCC_MAXCONNECTIONS;
    case SANE_STATUS_INVAL:
        return TWCC_BADVALUE;
    case SANE_STATUS_NO_MEM:
        return TWCC_LOWMEMORY;
    case SANE_STATUS_ACCESS_DENIED:
        return TWCC_DENIED;
    case SANE_STATUS_JAMMED:
        return TWCC_PAPERJAM;
    case SANE_STATUS_NO_DOCS:
        return TWCC_PAPERJAM;
    case SANE_STATUS_COVER_OPEN:
        return TWCC_CHECKDEVICEONLINE;
    default:
        return TWCC_OPERATIONERROR;
    }
}

std::string& LastError()
{
    static std::string Text;
    return Text;
}

// Every failure overwrites the text, so a failure that gives no reason clears any earlier one. The
// result is TWRC_FAILURE, so callers can return the call directly.
TW_UINT16 Failure(TW_UINT16 Condition, const std::string& Why = "")
{
    Session().Condition = Condition;
    LastError() = Why;
    return TWRC_FAILURE;
}

void CopyText(char (&Field)[34], const char* Value)
{
    // Zero-filling first and copying at most 33 characters always leaves a terminating zero; a
    // 40-character name keeps its first 33 characters, and a null value leaves the field empty.
    std::memset(Field, 0, sizeof Field);
    if (Value)
        std::strncpy(Field, Value, sizeof Field - 1);
}

void Describe(const SANE_Device* Device, TW_IDENTITY& Id, TW_UINT32 Number)
{
    // Id is the device's 1-based position in SANE's list, so index 0 becomes Id 1. Opening does
    // not use it; MSG_OPENDS goes by ProductName.
    Id.Id = Number;
    Id.Version.MajorNum = 1;
    Id.Version.MinorNum = 0;
    CopyText(Id.Version.Info, "SANE");
    Id.ProtocolMajor = 1;
    Id.ProtocolMinor = 8;
    Id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(Id.ProductName, Device->name);
    CopyText(Id.Manufacturer, Device->vendor);
    CopyText(Id.ProductFamily, Device->model);
}

TW_UINT16 Identity(TW_UINT16 Message, TW_IDENTITY* Id)
{
    TSaneSession& S = Session();
    // Every identity message needs the manager opened with MSG_OPENDSM first.
    if (!S.Open)
        return Failure(TWCC_SEQERROR);
    switch (Message) {
    case MSG_GETFIRST:
    case MSG_GETNEXT:
    case MSG_GETDEFAULT:
    case MSG_USERSELECT: {
        // MSG_GETFIRST, MSG_GETDEFAULT and MSG_USERSELECT fetch the device list again and rewind
        // the cursor; MSG_GETNEXT carries on from where the last call stopped.
        if (Message != MSG_GETNEXT) {
            SANE_Status St = sane_get_devices(&S.Devices, SANE_FALSE);
            if (St != SANE_STATUS_GOOD)
                return Failure(ConditionOf(St));
            S.Next = 0;
        }
        // This happens when MSG_GETNEXT arrives before any call has fetched the list.
        if (!S.Devices)
            return TWRC_ENDOFLIST;
        if (Message == MSG_USERSELECT) {
            // The person picks one of the devices; the default is marked at first.
            std::vector<sane_ui::TDeviceEntry> Entries;
            int Default = 0;
            // When no device name matches the variable, the first device (index 0) stays marked.
            const char* Wanted = std::getenv("DRAWMERE_SANE_DEVICE");
            for (int I = 0; S.Devices[I]; ++I) {
                const SANE_Device* Dev = S.Devices[I];
                if (Wanted && *Wanted && std::strcmp(Dev->name, Wanted) == 0)
                    Default = I;
                Entries.push_back({Dev->name ? Dev->name : "", Dev->vendor ? Dev->vendor : "",
                                   Dev->model ? Dev->model : ""});
            }
            if (Entries.empty())
                return Failure(TWCC_NODS, "no scanner or camera was found");
            // Entries are built one for one from S.Devices, so the chosen index also indexes
            // SANE's list.
            int Chosen = sane_ui::ChooseDevice(Entries, Default);
            if (Chosen < 0)
                return TWRC_CANCEL;
            Describe(S.Devices[Chosen], *Id, static_cast<TW_UINT32>(Chosen + 1));
            return TWRC_SUCCESS;
        }
        if (Message == MSG_GETDEFAULT) {
            const char* Wanted = std::getenv("DRAWMERE_SANE_DEVICE");
            // With the variable unset or empty, the first device is taken. Otherwise the first
            // device whose name matches is taken, and no match gives TWCC_NODS.
            for (int I = 0; S.Devices[I]; ++I)
                if (!Wanted || !*Wanted || std::strcmp(S.Devices[I]->name, Wanted) == 0) {
                    Describe(S.Devices[I], *Id, static_cast<TW_UINT32>(I + 1));
                    return TWRC_SUCCESS;
                }
            return Failure(TWCC_NODS);
        }
        // Once the list is exhausted, each further call returns TWRC_ENDOFLIST again, because the
        // cursor stays on the terminating null.
        if (!S.Devices[S.Next])
            return TWRC_ENDOFLIST;
        Describe(S.Devices[S.Next], *Id, static_cast<TW_UINT32>(S.Next + 1));
        ++S.Next;
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        // Only one device may be open at a time.
        if (S.Handle)
            return Failure(TWCC_MAXCONNECTIONS);
        // ProductName is 34 bytes; copying it into a zeroed 35-byte buffer keeps the name
        // terminated even when the field is full.
        char Name[35] = {};
        std::memcpy(Name, Id->ProductName, sizeof Id->ProductName);
        SANE_Status St = sane_open(Name, &S.Handle);
        if (St != SANE_STATUS_GOOD) {
            S.Handle = nullptr;
            // SANE reports an unknown device name as SANE_STATUS_INVAL, which is given back as "no
            // such source".
            return Failure(St == SANE_STATUS_INVAL ? TWCC_NODS : ConditionOf(St));
        }
        // Kept so that the source dialog can show which device it is setting up.
        S.DeviceName = Name;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (!S.Handle)
            return Failure(TWCC_SEQERROR);
        sane_close(S.Handle);
        S.Handle = nullptr;
        return TWRC_SUCCESS;
    default:
        return Failure(TWCC_BADVALUE);
    }
}

// Applies "name=value;..." from the environment to the open device; false with the reason in
// Error for an item that is not "name=value", a name the device has no option of, or a value the
// option cannot take. Items are applied in order; an empty item is nothing.
bool ApplyOptions(SANE_Handle H, std::string& Error)
{
    const char* Spec = std::getenv("DRAWMERE_SANE_OPTIONS");
    if (!Spec)
        return true;
    std::string All = Spec;
    std::size_t Start = 0;
    // The condition uses <= so that the text after the last ';' is still taken, or the whole text
    // when there is no ';'. Setting Start to size()+1 ends the loop. For "a=1;;b=2" the items are
    // "a=1", "" (skipped) and "b=2".
    while (Start <= All.size()) {
        std::size_t End = All.find(';', Start);
        std::string Item = All.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        Start = End == std::string::npos ? All.size() + 1 : End + 1;
        if (Item.empty())
            continue;
        std::size_t Eq = Item.find('=');
        std::string Why;
        // Eq == 0 is an item with an empty name, such as "=5".
        if (Eq == std::string::npos || Eq == 0)
            Why = "\"" + Item + "\" is not name=value";
        else if (!sane_ui::SetOptionText(H, Item.substr(0, Eq), Item.substr(Eq + 1), Why))
            Why = Item.substr(0, Eq) + "=" + Item.substr(Eq + 1) + ": " + Why;
        // Processing stops at the first bad item; the items applied before it remain set on the
        // device.
        if (!Why.empty()) {
            Error = "DRAWMERE_SANE_OPTIONS: " + Why;
            return false;
        }
    }
    return true;
}

double ReadResolution(SANE_Handle H)
{
    // Option 0 in SANE is the option count, so the search starts at 1 and ends at the first
    // missing descriptor. It takes the first option named "resolution" that holds a single word. A
    // fixed-point value is converted, so 300.0 is read as 300. The result is 0 when there is no
    // such option or reading it fails.
    for (SANE_Int I = 1;; ++I) {
        const SANE_Option_Descriptor* D = sane_get_option_descriptor(H, I);
        if (!D)
            return 0;
        if (D->name && std::strcmp(D->name, "resolution") == 0 && D->size == sizeof(SANE_Word)) {
            SANE_Word W = 0;
            if (sane_control_option(H, I, SANE_ACTION_GET_VALUE, &W, nullptr) != SANE_STATUS_GOOD)
                return 0;
            return D->type == SANE_TYPE_FIXED ? SANE_UNFIX(W) : W;
        }
    }
}

// The bytes a line of Frame needs at least: its samples at its depth. A colour line at depth 1
// holds its bits by channel: for each eight pixels a byte of red, one of green, one of blue.
uint64_t LineBytes(const SANE_Parameters& P)
{
    const uint64_t Pixels = static_cast<uint64_t>(P.pixels_per_line);
    // For example, 10 colour pixels at depth 1 need (10+7)/8 = 2 groups of eight pixels, times 3
    // channels, which is 6 bytes.
    if (P.format == SANE_FRAME_RGB && P.depth == 1)
        return (Pixels + 7) / 8 * 3;
    const uint64_t Samples = Pixels * (P.format == SANE_FRAME_RGB ? 3 : 1);
    // For example, 10 grey pixels at depth 16 are 160 bits, or 20 bytes; 10 colour pixels at depth
    // 8 are 30 samples, or 30 bytes.
    return (Samples * static_cast<uint64_t>(P.depth) + 7) / 8;
}

// Sample Index of a one-channel line at Depth, as 8 bits: 16-bit samples (host order) keep their
// high byte; at depth 1 a channel is line art, as a grey page is: a set bit is no light.
Byte SampleOf(const Byte* Line, uint64_t Index, int Depth)
{
    if (Depth == 8)
        return Line[Index];
    if (Depth == 16) {
        uint16_t V;
        std::memcpy(&V, Line + 2 * Index, 2);
        return static_cast<Byte>(V >> 8);
    }
    // Bits are read most significant first: sample 10 is in byte 1, shifted right by 7 - 2 = 5.
    return (Line[Index / 8] >> (7 - Index % 8)) & 1 ? 0 : 255;
}

// Channel C of pixel X of a colour line at Depth, as 8 bits. At depth 1 the pixel's bit sits in
// the channel's byte of its group of eight pixels, and a set bit is the channel's full light.
Byte ColourSampleOf(const Byte* Line, uint64_t X, int C, int Depth)
{
    if (Depth == 1)
        return (Line[X / 8 * 3 + static_cast<uint64_t>(C)] >> (7 - X % 8)) & 1 ? 255 : 0;
    return SampleOf(Line, X * 3 + static_cast<uint64_t>(C), Depth);
}

} // namespace

HGLOBAL SaneFramesToDib(const std::vector<TSaneFrame>& Frames, double Dpi)
{
    // Only a single frame or three frames can make a page.
    if (Frames.empty() || Frames.size() == 2 || Frames.size() > 3)
        return nullptr;
    const SANE_Parameters& First = Frames[0].Parameters;
    // One frame of grey or colour, or the three colour frames of a three-pass scan, each once.
    const TSaneFrame* Planes[3] = {};
    for (const TSaneFrame& F : Frames) {
        const SANE_Parameters& P = F.Parameters;
        // Every frame must share the first frame's width and depth. Requiring bytes_per_line to be
        // at least LineBytes keeps each pixel read inside its own line.
        if (P.pixels_per_line <= 0 || P.bytes_per_line <= 0 ||
            (P.depth != 1 && P.depth != 8 && P.depth != 16) || P.pixels_per_line != First.pixels_per_line ||
            P.depth != First.depth || static_cast<uint64_t>(P.bytes_per_line) < LineBytes(P))
            return nullptr;
        if (Frames.size() == 1 && P.format != SANE_FRAME_GRAY && P.format != SANE_FRAME_RGB)
            return nullptr;
        if (Frames.size() == 3) {
            const int Plane = P.format == SANE_FRAME_RED     ? 0
                              : P.format == SANE_FRAME_GREEN ? 1
                              : P.format == SANE_FRAME_BLUE  ? 2
                                                             : -1;
            // Each of the red, green and blue formats must appear exactly once; a repeat or any
            // other format rejects the page.
            if (Plane < 0 || Planes[Plane])
                return nullptr;
            Planes[Plane] = &F;
        }
    }
    const int W = First.pixels_per_line;
    // Whole lines only, as many as every frame has.
    uint64_t H = UINT64_MAX;
    for (const TSaneFrame& F : Frames) {
        // For example, 250 bytes at 100 bytes per line give 2 lines. A negative lines value means
        // SANE did not know the height, so the data alone decides.
        uint64_t Lines = F.Data.size() / static_cast<uint64_t>(F.Parameters.bytes_per_line);
        if (F.Parameters.lines >= 0)
            Lines = std::min<uint64_t>(Lines, static_cast<uint64_t>(F.Parameters.lines));
        H = std::min(H, Lines);
    }
    const bool Grey = Frames.size() == 1 && First.format == SANE_FRAME_GRAY;
    // Grey at depth 1 stays 1 bit per pixel, grey at depth 8 or 16 becomes 8 bits, and any colour
    // becomes 24 bits.
    const int Bits = Grey ? (First.depth == 1 ? 1 : 8) : 24;
    const int Colours = Bits == 24 ? 0 : (Bits == 1 ? 2 : 256);
    // Each row is rounded up to whole 32-bit words. For example, W = 10 at 24 bits is 240 bits,
    // which gives 8 words or 32 bytes; at 1 bit it gives 1 word, or 4 bytes.
    const uint64_t Stride = (static_cast<uint64_t>(W) * Bits + 31) / 32 * 4;
    // The height must fit the signed biHeight field, and the pixel bytes may be at most four times
    // MaxImageBytes.
    if (H > static_cast<uint64_t>(INT32_MAX) || Stride * H > MaxImageBytes * 4)
        return nullptr;
    const std::size_t Size = sizeof(BITMAPINFOHEADER) + Colours * sizeof(RGBQUAD) + Stride * H;
    HGLOBAL Block = GlobalAlloc(GHND, Size);
    if (!Block)
        return nullptr;
    auto* Bytes = static_cast<Byte*>(GlobalLock(Block));
    BITMAPINFOHEADER Hdr{};
    Hdr.biSize = sizeof Hdr;
    Hdr.biWidth = W;
    Hdr.biHeight = static_cast<LONG>(H);
    Hdr.biPlanes = 1;
    Hdr.biBitCount = static_cast<WORD>(Bits);
    Hdr.biSizeImage = static_cast<DWORD>(Stride * H);
    // Converts dots per inch to pixels per metre, rounding to nearest: 300 dpi gives 11811.02 +
    // 0.5, stored as 11811.
    Hdr.biXPelsPerMeter = Hdr.biYPelsPerMeter = static_cast<LONG>(Dpi / 0.0254 + 0.5);
    Hdr.biClrUsed = static_cast<DWORD>(Colours);
    std::memcpy(Bytes, &Hdr, sizeof Hdr);
    auto* Table = reinterpret_cast<RGBQUAD*>(Bytes + sizeof Hdr);
    for (int I = 0; I < Colours; ++I) {
        // SANE's line art is 1 for black; the table makes index 0 white.
        Byte V = Bits == 1 ? static_cast<Byte>(I == 0 ? 255 : 0) : static_cast<Byte>(I);
        Table[I] = RGBQUAD{V, V, V, 0};
    }
    Byte* Pixels = Bytes + sizeof Hdr + Colours * sizeof(RGBQUAD);
    const int Depth = First.depth;
    for (uint64_t Y = 0; Y < H; ++Y) {
        Byte* Dst = Pixels + (H - 1 - Y) * Stride;
        auto Line = [&](const TSaneFrame& F) { return F.Data.data() + Y * F.Parameters.bytes_per_line; };
        if (Bits == 1) {
            const uint64_t N = (static_cast<uint64_t>(W) + 7) / 8;
            // A 1-bit DIB row also stores its leftmost pixel in the highest bit, so SANE's
            // line-art bytes fit without rearranging.
            std::memcpy(Dst, Line(Frames[0]), N);
            if (W % 8) // the bits past the last pixel are the padding's: none
                Dst[N - 1] &= static_cast<Byte>(0xFF << (8 - W % 8));
            continue;
        }
        if (Bits == 8) {
            const Byte* Src = Line(Frames[0]);
            for (int X = 0; X < W; ++X)
                Dst[X] = SampleOf(Src, static_cast<uint64_t>(X), Depth);
            continue;
        }
        // For a three-pass scan each channel comes from its own plane frame; otherwise all three
        // channels come from the interleaved single frame.
        for (int X = 0; X < W; ++X) {
            Byte Rgb[3];
            for (int C = 0; C < 3; ++C)
                Rgb[C] = Planes[C] ? SampleOf(Line(*Planes[C]), static_cast<uint64_t>(X), Depth)
                                   : ColourSampleOf(Line(Frames[0]), static_cast<uint64_t>(X), C, Depth);
            // A 24-bit DIB stores each pixel as blue, green, red.
            Dst[X * 3 + 0] = Rgb[2];
            Dst[X * 3 + 1] = Rgb[1];
            Dst[X * 3 + 2] = Rgb[0];
        }
    }
    GlobalUnlock(Block);
    return Block;
}

namespace {

// Scans one page: one frame, or the three frames of a three-pass scan (each started after the
// last one ended), then converts it.
TW_UINT16 Transfer(HGLOBAL* Out)
{
    TSaneSession& S = Session();
    *Out = nullptr;
    if (!S.Handle)
        return Failure(TWCC_SEQERROR);
    std::vector<TSaneFrame> Frames;
    std::size_t Total = 0;
    for (;;) {
        SANE_Status St = sane_start(S.Handle);
        if (St == SANE_STATUS_CANCELLED)
            return TWRC_CANCEL;
        if (St != SANE_STATUS_GOOD) {
            // Once at least one frame has been read, a failed start of the next frame still
            // cancels the scan in progress.
            if (!Frames.empty())
                sane_cancel(S.Handle);
            return Failure(ConditionOf(St));
        }
        TSaneFrame Frame;
        St = sane_get_parameters(S.Handle, &Frame.Parameters);
        // A fourth frame is refused, because SaneFramesToDib can use at most three.
        if (St != SANE_STATUS_GOOD || Frames.size() >= 3) {
            sane_cancel(S.Handle);
            return Failure(St != SANE_STATUS_GOOD ? ConditionOf(St) : TWCC_BADVALUE);
        }
        Byte Buf[32768];
        for (;;) {
            SANE_Int Got = 0;
            St = sane_read(S.Handle, Buf, sizeof Buf, &Got);
            if (St == SANE_STATUS_EOF)
                break;
            // Total counts the bytes of all frames, so MaxImageBytes limits the whole page.
            // Exceeding it is reported as TWCC_LOWMEMORY.
            if (St != SANE_STATUS_GOOD || Got < 0 || Total + static_cast<std::size_t>(Got) > MaxImageBytes) {
                sane_cancel(S.Handle);
                // A cancel during reading ends the transfer without storing a failure condition.
                return St == SANE_STATUS_CANCELLED
                           ? TWRC_CANCEL
                           : Failure(St == SANE_STATUS_GOOD ? TWCC_LOWMEMORY : ConditionOf(St));
            }
            Frame.Data.insert(Frame.Data.end(), Buf, Buf + Got);
            Total += static_cast<std::size_t>(Got);
        }
        const bool Last = Frame.Parameters.last_frame;
        Frames.push_back(std::move(Frame));
        if (Last)
            break;
    }
    // After the last frame the scan is ended with sane_cancel before anything else is done with
    // the device.
    sane_cancel(S.Handle);
    // The first frame's parameters are kept; a three-pass scan is recorded as RGB, so
    // DAT_IMAGEINFO reports three samples per pixel.
    S.Last = Frames[0].Parameters;
    if (Frames.size() == 3)
        S.Last.format = SANE_FRAME_RGB;
    // The resolution is read after the scan and kept both for the DIB header and for
    // DAT_IMAGEINFO.
    S.Resolution = ReadResolution(S.Handle);
    *Out = SaneFramesToDib(Frames, S.Resolution);
    if (!*Out) // frames this cannot convert (or no memory for them)
        return Failure(TWCC_BADVALUE);
    return TWRC_XFERDONE;
}

TW_FIX32 Fix32(double V)
{
    // Whole truncates the value and Frac holds the remaining fraction in 65536ths; 300.5 gives
    // Whole 300 and Frac 32768.
    TW_FIX32 F;
    F.Whole = static_cast<TW_INT16>(V);
    F.Frac = static_cast<TW_UINT16>((V - F.Whole) * 65536.0);
    return F;
}

} // namespace

TW_UINT16 SaneDSMEntry(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Message,
                       TW_MEMREF pData)
{
    TSaneSession& S = Session();
    if (DG == DG_CONTROL && DAT == DAT_PARENT) {
        if (Message == MSG_OPENDSM) {
            if (S.Open)
                return Failure(TWCC_SEQERROR);
            SANE_Int Version = 0;
            SANE_Status St = sane_init(&Version, nullptr);
            if (St != SANE_STATUS_GOOD)
                return Failure(ConditionOf(St));
            // The session is reset only after a successful sane_init, so a failed open leaves it
            // as it was.
            S = TSaneSession{};
            S.Open = true;
            // pData, when given, points at the parent window handle.
            S.Parent = pData ? *static_cast<HWND*>(pData) : nullptr;
            return TWRC_SUCCESS;
        }
        if (Message == MSG_CLOSEDSM) {
            if (!S.Open)
                return Failure(TWCC_SEQERROR);
            // Closing the manager also closes a device that was left open, before SANE is shut
            // down.
            if (S.Handle)
                sane_close(S.Handle);
            sane_exit();
            S = TSaneSession{};
            return TWRC_SUCCESS;
        }
        return Failure(TWCC_BADVALUE);
    }
    if (DG == DG_CONTROL && DAT == DAT_STATUS) {
        // Status is answered even before the manager is open. Reading it clears the stored
        // condition.
        static_cast<TW_STATUS*>(pData)->ConditionCode = S.Condition;
        static_cast<TW_STATUS*>(pData)->Reserved = 0;
        S.Condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (DG == DG_CONTROL && DAT == DAT_IDENTITY)
        return Identity(Message, static_cast<TW_IDENTITY*>(pData));
    // Every request from here on needs an open device.
    if (!S.Open || !S.Handle)
        return Failure(TWCC_SEQERROR);
    if (DG == DG_CONTROL && DAT == DAT_CAPABILITY) {
        auto* Cap = static_cast<TW_CAPABILITY*>(pData);
        if (Cap->Cap != CAP_XFERCOUNT)
            return Failure(TWCC_BADCAP);
        if (Message == MSG_SET)
            return TWRC_SUCCESS; // one page per start: any count is served as one
        if (Message == MSG_GET) {
            Cap->ConType = TWON_ONEVALUE;
            // The caller receives, and then owns, a global block holding a one-value container
            // with the count 1.
            Cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
            auto* One = static_cast<TW_ONEVALUE*>(GlobalLock(static_cast<HGLOBAL>(Cap->hContainer)));
            One->ItemType = TWTY_INT16;
            One->Item = 1;
            GlobalUnlock(static_cast<HGLOBAL>(Cap->hContainer));
            return TWRC_SUCCESS;
        }
        return Failure(TWCC_BADVALUE);
    }
    if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE) {
        if (Message == MSG_ENABLEDS) {
            auto* UI = static_cast<TW_USERINTERFACE*>(pData);
            std::string Error;
            if (!ApplyOptions(S.Handle, Error)) {
                std::fprintf(stderr, "%s\n", Error.c_str());
                return Failure(TWCC_BADVALUE, Error);
            }
            // With its user interface the source asks first, modally: Scan goes on to the
            // transfer, Cancel asks the application to close the source.
            TW_UINT16 Event = MSG_XFERREADY;
            if (UI->ShowUI && !sane_ui::RunSourceDialog(S.Handle, S.DeviceName))
                Event = MSG_CLOSEDSREQ;
            // Pending is 1 only when a transfer is about to be offered; after a cancel it is 0.
            S.Pending = Event == MSG_XFERREADY ? 1 : 0;
            HWND Target = static_cast<HWND>(UI->hParent);
            // The event is posted rather than sent, so the application meets it in its own message
            // loop and hands it back through DAT_EVENT.
            bool Posted = Target ? PostMessage(Target, EventMessage(), Event, 0)
                                 : PostThreadMessage(GetCurrentThreadId(), EventMessage(), Event, 0);
            return Posted ? TWRC_SUCCESS : Failure(TWCC_OPERATIONERROR);
        }
        if (Message == MSG_DISABLEDS)
            return TWRC_SUCCESS;
        return Failure(TWCC_BADVALUE);
    }
    if (DG == DG_CONTROL && DAT == DAT_EVENT) {
        auto* Event = static_cast<TW_EVENT*>(pData);
        auto* Msg = static_cast<MSG*>(Event->pEvent);
        if (Msg && Msg->message == EventMessage()) {
            // wParam carries the event chosen at enabling: MSG_XFERREADY or MSG_CLOSEDSREQ.
            Event->TWMessage = static_cast<TW_UINT16>(Msg->wParam);
            return TWRC_DSEVENT;
        }
        return TWRC_NOTDSEVENT;
    }
    if (DG == DG_CONTROL && DAT == DAT_PENDINGXFERS) {
        auto* P = static_cast<TW_PENDINGXFERS*>(pData);
        // MSG_ENDXFER counts one transfer down, and any other message sets the count to 0. Because
        // Pending starts at 1, the first MSG_ENDXFER reports 0 and ends the transfers.
        S.Pending = Message == MSG_ENDXFER && S.Pending > 0 ? S.Pending - 1 : 0;
        P->Count = S.Pending;
        return TWRC_SUCCESS;
    }
    if (DG == DG_IMAGE && DAT == DAT_IMAGENATIVEXFER && Message == MSG_GET)
        return Transfer(static_cast<HGLOBAL*>(pData));
    if (DG == DG_IMAGE && DAT == DAT_IMAGEINFO && Message == MSG_GET) {
        auto* Info = static_cast<TW_IMAGEINFO*>(pData);
        *Info = TW_IMAGEINFO{};
        // The values come from the last transfer's SANE parameters; before any transfer they are
        // all zero, and ImageLength is SANE's lines value, not the height of the DIB.
        const SANE_Parameters& P = S.Last;
        Info->XResolution = Info->YResolution = Fix32(S.Resolution);
        Info->ImageWidth = P.pixels_per_line;
        Info->ImageLength = P.lines;
        Info->SamplesPerPixel = P.format == SANE_FRAME_RGB ? 3 : 1;
        for (int I = 0; I < Info->SamplesPerPixel; ++I)
            Info->BitsPerSample[I] = static_cast<TW_INT16>(P.depth);
        Info->BitsPerPixel = static_cast<TW_INT16>(P.depth * Info->SamplesPerPixel);
        Info->PixelType = P.format == SANE_FRAME_RGB ? TWPT_RGB : (P.depth == 1 ? TWPT_BW : TWPT_GRAY);
        return TWRC_SUCCESS;
    }
    return Failure(TWCC_BADVALUE);
}

const char* SaneManagerError()
{
    // The returned pointer stays valid only until the next failure replaces the text.
    return LastError().c_str();
}
