#include "dropdowns/LazyPicture.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"
#include "platform/win/MetafilePrice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest picture file read; a bigger one is no picture for a list.
constexpr std::int64_t LazyPictureMaxFileBytes = std::int64_t(32) << 20;
// How much of a file its header may take (a JPEG's size follows its metadata, an icon's
// directory is at most 16 bytes an image).
constexpr std::size_t LazyPictureHeaderBytes = 256 * 1024;
// What is read first: all of most JPEG headers and icon directories.
constexpr std::size_t LazyPictureFirstBytes = 16 * 1024;
// The most of an icon file read at once for its images' headers.
constexpr std::int64_t LazyIconHeaderSpanBytes = 4 << 20;
// A BMP's file header and its largest info header.
constexpr std::size_t LazyBmpHeaderBytes = 14 + 124;
// The most pixels an RLE-compressed BMP may claim per byte of its pixel data: runs of 255 pixels
// in two bytes and whole-line skips give real pictures up to about a hundred; more is a bomb.
constexpr std::int64_t LazyPictureRlePixelsPerByte = 256;
// The most pixels a picture other than a JPEG (which is decoded at a reduced size) may have to
// be decoded at its full size before it is scaled down: 64 MB of pixels at a time at most.
constexpr std::int64_t LazyPictureMostDecodedPixels = std::int64_t(4096) * 4096;

struct LazyPictureCacheState {
    std::list<TLazyPicture*> Order; // most recently drawn first
    Int64 Pixels = 0;
    Int64 Limit = Int64(4) << 20; // 16 MB of pixels: 256 pictures of 128 x 128
    Int64 Decodes = 0;
    Int64 DecodedPixels = 0;
    Int64 MetafileRecords = 0;
    Int64 BytesRead = 0;
};

LazyPictureCacheState& LazyPictureCache()
{
    static LazyPictureCacheState State;
    return State;
}

// Pictures whose bytes did not decode (damaged past their header, larger than can be drawn,
// costing more than the size shown affords), by the file (TFileIdentity) and the size shown: drawn
// again, by the same picture or another of the same file (a folder listed anew), they are not read
// again until the file changes. A file that could not be opened or read is not among them: that
// says nothing of its bytes and may pass. The most recent ones are kept.
struct LazyRefusal {
    TFileIdentity File;
    Integer Width = 0, Height = 0;
    auto operator<=>(const LazyRefusal&) const = default;
};
constexpr std::size_t LazyRefusalsKept = 4096;

struct LazyRefusals {
    std::mutex Lock;
    std::set<LazyRefusal> Kept;
    std::deque<LazyRefusal> Order;
};

LazyRefusals& LazyPictureRefusals()
{
    static LazyRefusals Refusals;
    return Refusals;
}

// The file at Path as it is now, shown at Width x Height; false when it cannot be looked at.
bool LazyRefusalOf(const AnsiString& Path, Integer Width, Integer Height, LazyRefusal& Key)
{
    Key = LazyRefusal{{}, Width, Height};
    return FileIdentityOf(Path, Key.File);
}

bool LazyRefused(const LazyRefusal& Key)
{
    LazyRefusals& Refusals = LazyPictureRefusals();
    const std::lock_guard<std::mutex> Hold(Refusals.Lock);
    return Refusals.Kept.count(Key) != 0;
}

void LazyRememberRefused(const LazyRefusal& Key)
{
    LazyRefusals& Refusals = LazyPictureRefusals();
    const std::lock_guard<std::mutex> Hold(Refusals.Lock);
    if (!Refusals.Kept.insert(Key).second)
        return;
    Refusals.Order.push_back(Key);
    if (Refusals.Order.size() > LazyRefusalsKept) {
        Refusals.Kept.erase(Refusals.Order.front());
        Refusals.Order.pop_front();
    }
}

// The file at Path opened for reading when it is a regular file (its links followed), else -1.
// The open file is what is looked at, and a FIFO is never waited on: a file swapped for a FIFO or
// a link to a device after it was listed is refused, not read.
int OpenPictureFile(const AnsiString& Path)
{
    return FileOpen(Path, fmOpenRead | fmShareDenyNone);
}

// Length bytes of the open file from Offset on; false when the file does not hold them all.
bool ReadFully(int In, std::int64_t Offset, std::uint8_t* To, std::size_t Length)
{
    std::size_t Got = 0;
    while (Got < Length) {
        const ssize_t N = ::pread(In, To + Got, Length - Got, off_t(Offset + std::int64_t(Got)));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        Got += std::size_t(N);
        LazyPictureCache().BytesRead += N;
    }
    return true;
}

// Up to Limit bytes of the file from its start (FileSize gets the file's size); empty when it
// cannot be read or is no regular file of a size a picture may have.
std::vector<std::uint8_t> ReadStart(const AnsiString& Path, std::size_t Limit,
                                    std::int64_t* FileSize = nullptr)
{
    const int In = OpenPictureFile(Path);
    if (In < 0)
        return {};
    const TScopeExit CloseIn([In] { ::close(In); });
    struct stat Info;
    if (::fstat(In, &Info) != 0)
        return {};
    const std::int64_t Size = Info.st_size;
    if (Size <= 0 || Size > LazyPictureMaxFileBytes)
        return {};
    std::vector<std::uint8_t> Bytes(std::min<std::size_t>(std::size_t(Size), Limit));
    if (!ReadFully(In, 0, Bytes.data(), Bytes.size()))
        return {};
    if (FileSize)
        *FileSize = Size;
    return Bytes;
}

// Length bytes of the file from Offset on; empty when the file does not hold them all.
std::vector<std::uint8_t> ReadAt(const AnsiString& Path, std::int64_t Offset, std::size_t Length)
{
    if (Offset < 0)
        return {};
    const int In = OpenPictureFile(Path);
    if (In < 0)
        return {};
    const TScopeExit CloseIn([In] { ::close(In); });
    std::vector<std::uint8_t> Bytes(Length);
    if (!ReadFully(In, Offset, Bytes.data(), Length))
        return {};
    return Bytes;
}

std::uint32_t Little32(const std::uint8_t* P)
{
    return std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 |
           std::uint32_t(P[3]) << 24;
}

std::uint16_t Little16(const std::uint8_t* P)
{
    return std::uint16_t(P[0] | P[1] << 8);
}

std::uint32_t Big32(const std::uint8_t* P)
{
    return std::uint32_t(P[0]) << 24 | std::uint32_t(P[1]) << 16 | std::uint32_t(P[2]) << 8 |
           std::uint32_t(P[3]);
}

// The size a BMP header gives; false for anything that is not one, and for one whose pixels
// could not be in a file of FileSize bytes: rows past the file's end, or runs of an RLE picture
// claiming far more pixels than any such file encodes.
bool BmpSize(const std::vector<std::uint8_t>& B, std::int64_t FileSize, Integer& W, Integer& H)
{
    if (B.size() < 26 || B[0] != 'B' || B[1] != 'M')
        return false;
    const std::uint32_t Info = Little32(&B[14]);
    std::uint32_t Bits = 0, Compression = 0;
    if (Info == 12) {
        W = Integer(B[18] | B[19] << 8);
        H = Integer(B[20] | B[21] << 8);
        Bits = Little16(&B[24]);
    } else if (Info == 40 || Info == 52 || Info == 56 || Info == 64 || Info == 108 || Info == 124) {
        if (B.size() < 14 + 20)
            return false;
        W = Integer(std::int32_t(Little32(&B[18])));
        const std::int32_t Rows = std::int32_t(Little32(&B[22]));
        if (Rows == INT32_MIN)
            return false;
        H = Integer(Rows < 0 ? -Rows : Rows); // negative: rows top-down
        Bits = Little16(&B[28]);
        Compression = Little32(&B[30]);
    } else {
        return false;
    }
    if (W <= 0 || H <= 0)
        return false;
    const std::int64_t PixelsAt = Little32(&B[10]);
    const std::int64_t Data = FileSize - std::max<std::int64_t>(PixelsAt, 14 + Info);
    if (Data <= 0)
        return false;
    const std::int64_t Pixels = std::int64_t(W) * H;
    switch (Compression) {
    case 0: // BI_RGB
    case 3: // BI_BITFIELDS
    case 6: // BI_ALPHABITFIELDS
        if (Bits == 0 || Bits > 32)
            return false;
        return (std::int64_t(W) * Bits + 31) / 32 * 4 * H <= Data;
    case 1: // BI_RLE8
    case 2: // BI_RLE4
        return Pixels <= LazyPictureRlePixelsPerByte * Data;
    default: // pictures of other kinds inside a BMP file
        return false;
    }
}

// The size a JPEG's frame header gives; false for anything that is not one.
bool JpegSize(const std::vector<std::uint8_t>& B, Integer& W, Integer& H)
{
    if (B.size() < 4 || B[0] != 0xFF || B[1] != 0xD8)
        return false;
    std::size_t I = 2;
    while (I + 4 <= B.size()) {
        if (B[I] != 0xFF)
            return false;
        const std::uint8_t Marker = B[I + 1];
        if (Marker == 0xFF) { // fill byte
            ++I;
            continue;
        }
        if (Marker == 0xD8 || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7)) {
            I += 2;
            continue;
        }
        const std::size_t Length = std::size_t(B[I + 2]) << 8 | B[I + 3];
        if (Length < 2)
            return false;
        const bool Frame =
            Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
        if (Frame) {
            if (I + 9 > B.size())
                return false;
            H = Integer(B[I + 5]) << 8 | B[I + 6];
            W = Integer(B[I + 7]) << 8 | B[I + 8];
            return true;
        }
        if (Marker == 0xD9 || Marker == 0xDA) // the end, or the data, before any frame
            return false;
        I += 2 + Length;
    }
    return false;
}

// The size a JPEG file's frame header gives, its segments walked in the file itself (reading only
// their markers and lengths), for a file whose segments before the frame (colour profiles,
// metadata) are longer than the header read at first. At most MostSegments are walked.
bool JpegSizeInFile(const AnsiString& Path, std::int64_t FileSize, Integer& W, Integer& H)
{
    constexpr int MostSegments = 4096;
    const int In = OpenPictureFile(Path);
    if (In < 0)
        return false;
    const TScopeExit CloseIn([In] { ::close(In); });
    auto ReadAtIn = [In](std::int64_t Offset, std::uint8_t* To, std::size_t Length) {
        return ReadFully(In, Offset, To, Length);
    };
    std::uint8_t B[9];
    if (!ReadAtIn(0, B, 2) || B[0] != 0xFF || B[1] != 0xD8)
        return false;
    std::int64_t I = 2;
    for (int Segment = 0; Segment < MostSegments && I + 4 <= FileSize; ++Segment) {
        if (!ReadAtIn(I, B, 4) || B[0] != 0xFF)
            return false;
        const std::uint8_t Marker = B[1];
        if (Marker == 0xFF) { // fill byte
            ++I;
            continue;
        }
        if (Marker == 0xD8 || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7)) {
            I += 2;
            continue;
        }
        const std::int64_t Length = std::int64_t(B[2]) << 8 | B[3];
        if (Length < 2)
            return false;
        const bool Frame =
            Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
        if (Frame) {
            if (I + 9 > FileSize || !ReadAtIn(I, B, 9))
                return false;
            H = Integer(B[5]) << 8 | B[6];
            W = Integer(B[7]) << 8 | B[8];
            return true;
        }
        if (Marker == 0xD9 || Marker == 0xDA) // the end, or the data, before any frame
            return false;
        I += 2 + Length;
    }
    return false;
}

// One image of an icon file: where its data lies and the size it has.
struct IconEntry {
    std::int64_t Offset = 0, Bytes = 0;
    Integer Width = 0, Height = 0, BitCount = 0;
};

// The icon's image of the entry alone (read as an icon file of one image), decoded once, straight
// into fitWidth x fitHeight; nullptr when the file no longer holds it.
HBITMAP DecodeIconEntry(const AnsiString& Path, const IconEntry& Entry, Integer FitWidth, Integer FitHeight)
{
    const std::vector<std::uint8_t> Image = ReadAt(Path, Entry.Offset, std::size_t(Entry.Bytes));
    if (Image.empty())
        return nullptr;
    std::vector<std::uint8_t> One(22);
    One[2] = 1;
    One[4] = 1;
    One[6] = std::uint8_t(Entry.Width < 256 ? Entry.Width : 0);
    One[7] = std::uint8_t(Entry.Height < 256 ? Entry.Height : 0);
    One[10] = 1;
    One[12] = std::uint8_t(Entry.BitCount);
    for (int I = 0; I < 4; ++I) {
        One[14 + I] = std::uint8_t(std::uint64_t(Entry.Bytes) >> (8 * I));
        One[18 + I] = std::uint8_t(22u >> (8 * I));
    }
    One.insert(One.end(), Image.begin(), Image.end());
    return LoadIcoFit(One.data(), One.size(), FitWidth, FitHeight).Image;
}

// The image of the icon file (whose first bytes are B) that is shown at Bound: of the images that
// may be decoded, the smallest that reaches Bound, else the largest; more colours break ties.
// False for anything that is no icon or has no such image. Only the images' own headers are
// read (the sizes in the directory are a byte each and say 0 for 256 or more).
bool ChooseIconEntry(const AnsiString& Path, const std::vector<std::uint8_t>& B, std::int64_t FileSize,
                     Integer Bound, IconEntry& Chosen, const std::vector<std::int64_t>& Skipped = {})
{
    if (B.size() < 6 || Little16(&B[0]) != 0 || (Little16(&B[2]) != 1 && Little16(&B[2]) != 2))
        return false;
    const std::size_t Count = Little16(&B[4]);
    if (Count == 0 || 6 + Count * 16 > B.size())
        return false;
    bool Found = false;
    // The images' headers: from the bytes already read where they are in them, else from the
    // stretch of the file that holds them all, read at once when it is not large, else from the
    // file, opened once for all of them.
    std::int64_t SpanFrom = FileSize, SpanTo = 0;
    for (std::size_t I = 0; I < Count; ++I) {
        const std::int64_t Offset = Little32(&B[6 + I * 16 + 12]);
        if (Offset + 40 > std::int64_t(B.size()) && Offset + 40 <= FileSize) {
            SpanFrom = std::min(SpanFrom, Offset);
            SpanTo = std::max(SpanTo, Offset + 40);
        }
    }
    std::vector<std::uint8_t> Span;
    if (SpanTo > SpanFrom && SpanTo - SpanFrom <= LazyIconHeaderSpanBytes)
        Span = ReadAt(Path, SpanFrom, std::size_t(SpanTo - SpanFrom));
    // Read 40 bytes at a time where they are, never a buffer's worth around each: entries spread
    // over the file would otherwise read the file many times over.
    int In = -1;
    const TScopeExit CloseIn([&In] {
        if (In >= 0)
            ::close(In);
    });
    std::vector<std::uint8_t> Head(40);
    auto ReadHead = [&](std::int64_t Offset) {
        if (Offset + 40 <= std::int64_t(B.size())) {
            std::memcpy(Head.data(), &B[std::size_t(Offset)], 40);
            return true;
        }
        if (!Span.empty() && Offset >= SpanFrom && Offset + 40 <= SpanTo) {
            std::memcpy(Head.data(), &Span[std::size_t(Offset - SpanFrom)], 40);
            return true;
        }
        if (In < 0) {
            In = OpenPictureFile(Path);
            if (In < 0)
                return false;
        }
        return ReadFully(In, Offset, Head.data(), 40);
    };
    for (std::size_t I = 0; I < Count; ++I) {
        const std::uint8_t* E = &B[6 + I * 16];
        IconEntry Entry;
        Entry.Bytes = Little32(E + 8);
        Entry.Offset = Little32(E + 12);
        if (Entry.Bytes < 40 || Entry.Offset < std::int64_t(6 + Count * 16) ||
            Entry.Offset + Entry.Bytes > FileSize ||
            std::find(Skipped.begin(), Skipped.end(), Entry.Offset) != Skipped.end())
            continue;
        if (!ReadHead(Entry.Offset))
            continue;
        if (std::memcmp(Head.data(), "\x89PNG\r\n\x1A\n", 8) == 0) {
            if (std::memcmp(&Head[12], "IHDR", 4) != 0)
                continue;
            const std::uint32_t PW = Big32(&Head[16]), PH = Big32(&Head[20]);
            if (PW == 0 || PH == 0 || PW > std::uint32_t(gdi::MaxDibSide) ||
                PH > std::uint32_t(gdi::MaxDibSide))
                continue;
            Entry.Width = Integer(PW);
            Entry.Height = Integer(PH);
            Entry.BitCount = 32;
        } else {
            // A DIB: colour rows, then the mask's rows (the height counts both); the rows must be
            // in the image's bytes.
            const std::int32_t DW = std::int32_t(Little32(&Head[4])),
                               DH = std::int32_t(Little32(&Head[8])) / 2;
            const std::uint32_t Bits = Little16(&Head[14]);
            if (Little32(&Head[0]) < 40 || DW <= 0 || DH <= 0 || DW > 1024 || DH > 1024 || Bits == 0 ||
                Bits > 32 || Little32(&Head[16]) != 0)
                continue;
            const std::int64_t Rows =
                (std::int64_t(DW) * Bits + 31) / 32 * 4 * DH + (std::int64_t(DW) + 31) / 32 * 4 * DH;
            if (40 + Rows > Entry.Bytes)
                continue;
            Entry.Width = DW;
            Entry.Height = DH;
            Entry.BitCount = Integer(Bits);
        }
        if (std::int64_t(Entry.Width) * Entry.Height > LazyPictureMostDecodedPixels)
            continue;
        const Integer Side = std::max(Entry.Width, Entry.Height),
                      ChosenSide = std::max(Chosen.Width, Chosen.Height);
        bool Better = !Found;
        if (Found) {
            const bool Reaches = Side >= Bound, ChosenReaches = ChosenSide >= Bound;
            if (Reaches != ChosenReaches)
                Better = Reaches;
            else if (Side != ChosenSide)
                Better = Reaches ? Side < ChosenSide : Side > ChosenSide;
            else
                Better = Entry.BitCount > Chosen.BitCount;
        }
        if (Better) {
            Chosen = Entry;
            Found = true;
        }
    }
    return Found;
}

// A metafile's header: a tag, the picture's bounds and frame, the resolution it was recorded at
// and the number of its records.
constexpr std::size_t LazyMetafileHeaderBytes = 4 + 11 * 4;
// The least a record takes: its kind and three counts (numbers, text, bytes).
constexpr std::int64_t LazyMetafileLeastRecordBytes = 16;
// The most records of a metafile shown in a list: playing each into a cell costs about as much
// as a small drawing call, and a list has no use for drawings of more.
constexpr std::int64_t LazyMetafileMostRecords = 100000;
// The reading work (see MetafileRecordWork) a metafile may take to fill a cell: at first one
// unit for every 32 of its pixels (512 small records, or 85 polygons of 38 points, in a cell of
// 128 x 128) and at least 256, then four times as much for as long as every record read is
// afforded by the cell's price, more follow and the next one is afforded too, up to a unit for each
// unit of that price (MetafileBudget) and no more bytes in all than the cell may read
// (MetafileReadBytes). A record of no shape or of points is priced at more than reading it takes
// (four units for one of no shape; 128 for one that draws, and one more for every eight of its
// points), so a drawing the cell's price affords is read whole, and a file of many records is read
// little further than its price cuts it.
constexpr std::int64_t LazyMetafilePixelsPerWork = 32;
constexpr std::int64_t LazyMetafileLeastWork = 256;
constexpr std::int64_t LazyMetafileReadGrowth = 4;

// The size a metafile's header gives (its bounds, in pixels of the device it was recorded on);
// false for anything that is not one, and for one whose records could not be in a file of
// FileSize bytes or are more than a list shows.
bool MetafileSize(const std::vector<std::uint8_t>& B, std::int64_t FileSize, Integer& W, Integer& H)
{
    if (B.size() < LazyMetafileHeaderBytes || std::memcmp(B.data(), "DMF1", 4) != 0)
        return false;
    auto At = [&B](std::size_t I) { return std::int64_t(std::int32_t(Little32(&B[4 + 4 * I]))); };
    const std::int64_t Width = At(2) - At(0), Height = At(3) - At(1);
    const std::int64_t DpiX = At(8), DpiY = At(9);
    const std::int64_t Records = Little32(&B[4 + 40]);
    if (Width <= 0 || Height <= 0 || Width > gdi::MaxDibSide || Height > gdi::MaxDibSide || DpiX <= 0 ||
        DpiY <= 0 || DpiX > 10000 || DpiY > 10000)
        return false;
    if (Records > LazyMetafileMostRecords ||
        Records * LazyMetafileLeastRecordBytes > FileSize - std::int64_t(LazyMetafileHeaderBytes))
        return false;
    W = Integer(Width);
    H = Integer(Height);
    return true;
}

AnsiString LazyPictureExtension(const AnsiString& Name)
{
    AnsiString Ext = Name;
    if (const std::size_t Dot = Ext.rfind('.'); Dot != AnsiString::npos)
        Ext = Ext.substr(Dot + 1);
    return LowerCase(Ext);
}

} // namespace

bool TLazyPicture::Reads(const AnsiString& Extension)
{
    const AnsiString Ext = LazyPictureExtension("." + Extension);
    return Ext == "bmp" || Ext == "jpg" || Ext == "jpeg" || Ext == "jpe" || Ext == "ico" || Ext == "emf" ||
           Ext == "wmf";
}

std::shared_ptr<TLazyPicture> TLazyPicture::FromFile(const AnsiString& Path, Integer Bound)
{
    const AnsiString Ext = LazyPictureExtension(Path);
    if (!Reads(Ext))
        return nullptr;
    Bound = std::max<Integer>(Bound, 1);
    std::int64_t FileSize = 0;
    const TKind Kind = Ext == "bmp"                   ? kBmp
                       : Ext == "ico"                 ? kIcon
                       : Ext == "emf" || Ext == "wmf" ? kMetafile
                                                      : kJpeg;
    // Only as much of the file as its header takes: a BMP's or a metafile's is of a fixed size;
    // a JPEG's frame header and an icon's directory are mostly in the first bytes, else read
    // again up to the most a header may take.
    const std::size_t First = Kind == kMetafile ? LazyMetafileHeaderBytes
                              : Kind == kBmp    ? LazyBmpHeaderBytes
                                                : LazyPictureFirstBytes;
    std::vector<std::uint8_t> Start = ReadStart(Path, First, &FileSize);
    if (Start.empty())
        return nullptr;
    if (Kind == kIcon && Start.size() == First && FileSize > std::int64_t(First)) {
        const bool Complete = Start.size() >= 6 && 6 + std::size_t(Little16(&Start[4])) * 16 <= Start.size();
        if (!Complete)
            Start = ReadStart(Path, LazyPictureHeaderBytes, &FileSize);
        if (Start.empty())
            return nullptr;
    }
    Integer W = 0, H = 0;
    IconEntry Entry;
    switch (Kind) {
    case kBmp:
        if (!BmpSize(Start, FileSize, W, H))
            return nullptr;
        break;
    case kJpeg:
        // A frame header past the first bytes is found by walking the segments in the file.
        if (!JpegSize(Start, W, H) &&
            (FileSize <= std::int64_t(Start.size()) || !JpegSizeInFile(Path, FileSize, W, H)))
            return nullptr;
        break;
    case kIcon:
        if (!ChooseIconEntry(Path, Start, FileSize, Bound, Entry))
            return nullptr;
        W = Entry.Width;
        H = Entry.Height;
        break;
    case kMetafile:
        if (!MetafileSize(Start, FileSize, W, H))
            return nullptr;
        break;
    }
    // A JPEG is decoded at a reduced size and a metafile played at the size shown: only the
    // others are decoded whole.
    if (W <= 0 || H <= 0 || W > gdi::MaxDibSide || H > gdi::MaxDibSide ||
        std::int64_t(W) * H >
            (Kind == kJpeg || Kind == kMetafile ? gdi::MaxDibPixels : LazyPictureMostDecodedPixels))
        return nullptr;
    std::shared_ptr<TLazyPicture> P(new TLazyPicture());
    P->FPath = Path;
    P->FKind = Kind;
    P->FEntryOffset = Entry.Offset;
    P->FEntryBytes = Entry.Bytes;
    P->FEntryBits = Entry.BitCount;
    P->FBound = Bound;
    P->FFileWidth = W;
    P->FFileHeight = H;
    ShownSize(W, H, Bound, P->FWidth, P->FHeight);
    return P;
}

void TLazyPicture::ShownSize(Integer W, Integer H, Integer Bound, Integer& ShownW, Integer& ShownH)
{
    if (W <= Bound && H <= Bound) {
        ShownW = W;
        ShownH = H;
    } else if (W >= H) {
        ShownW = Bound;
        ShownH = std::max<Integer>(1, Integer((std::int64_t(H) * Bound + W / 2) / W));
    } else {
        ShownH = Bound;
        ShownW = std::max<Integer>(1, Integer((std::int64_t(W) * Bound + H / 2) / H));
    }
}

TLazyPicture::~TLazyPicture()
{
    Release();
}

void TLazyPicture::Release()
{
    if (!FInCache)
        return;
    LazyPictureCacheState& Cache = LazyPictureCache();
    Cache.Order.erase(FCacheEntry);
    Cache.Pixels -= Int64(FWidth) * FHeight;
    FInCache = false;
    FScaled.reset();
}

void TLazyPicture::Decode()
{
    LazyPictureCacheState& Cache = LazyPictureCache();
    if (FScaled) {
        // Drawn again: the most recent now.
        Cache.Order.splice(Cache.Order.begin(), Cache.Order, FCacheEntry);
        return;
    }
    // A file refused at this size is not read again until it changes.
    LazyRefusal Key;
    const bool Known = LazyRefusalOf(FPath, FWidth, FHeight, Key);
    if (Known && LazyRefused(Key)) {
        FFailed = true;
        return;
    }
    FFailed = true;
    const bool BytesRead = FKind == kMetafile ? DecodeMetafile() : DecodeImage();
    // Remembered only when the file's bytes refused it, for the file that was read: one swapped
    // or written meanwhile is not it.
    LazyRefusal After;
    if (FFailed && BytesRead && Known && LazyRefusalOf(FPath, Key.Width, Key.Height, After) && After == Key)
        LazyRememberRefused(Key);
}

bool TLazyPicture::DecodeImage()
{
    LazyPictureCacheState& Cache = LazyPictureCache();
    std::unique_ptr<TBitmap> Full(New<TBitmap>());
    try {
        if (FKind == kIcon) {
            // The chosen image; one that cannot be read is given up for the next nearest of the
            // icon's, a few at most (IconImagesTried) and all of them together within the budget
            // of the cell.
            PictureMeter Cell(CellPictureBudget(FWidth, FHeight));
            IconEntry Entry{FEntryOffset, FEntryBytes, FFileWidth, FFileHeight, FEntryBits};
            std::vector<std::int64_t> Tried;
            for (int Try = 0; Try < IconImagesTried && Full->Empty(); ++Try) {
                if (Try > 0) {
                    std::int64_t FileSize = 0;
                    const std::vector<std::uint8_t> Start =
                        ReadStart(FPath, LazyPictureHeaderBytes, &FileSize);
                    if (Start.empty())
                        return false;
                    if (!ChooseIconEntry(FPath, Start, FileSize, FBound, Entry, Tried))
                        return true;
                }
                Tried.push_back(Entry.Offset);
                try {
                    HBITMAP Image = DecodeIconEntry(FPath, Entry, FWidth, FHeight);
                    if (!Image)
                        return false;
                    Full->SetHandle(Image);
                } catch (const EInvalidGraphic&) {
                    Cell.Forgive(); // what it spent still counts
                }
            }
            if (Full->Empty())
                return true;
            if (Entry.Offset != FEntryOffset) {
                // Another image than the one chosen: shown at its own size and proportions.
                FEntryOffset = Entry.Offset;
                FEntryBytes = Entry.Bytes;
                FEntryBits = Entry.BitCount;
                FFileWidth = Entry.Width;
                FFileHeight = Entry.Height;
                ShownSize(FFileWidth, FFileHeight, FBound, FWidth, FHeight);
            }
        } else {
            // The file again as it is now: it must still hold what its header claims.
            std::int64_t FileSize = 0;
            const std::vector<std::uint8_t> Bytes =
                ReadStart(FPath, std::size_t(LazyPictureMaxFileBytes), &FileSize);
            if (Bytes.empty())
                return false;
            Integer W = 0, H = 0;
            if (FKind == kBmp && (!BmpSize(Bytes, FileSize, W, H) || W != FFileWidth || H != FFileHeight))
                return true;
            // A JPEG is decoded straight at a fraction of its size when that covers the size shown,
            // a BMP row by row into the size shown; either within the budget of that size.
            Full->SetHandle(FKind == kJpeg ? LoadJpeg(Bytes.data(), Bytes.size(), FWidth, FHeight)
                                           : LoadBmp(Bytes.data(), Bytes.size(), FWidth, FHeight));
        }
    } catch (const Exception&) {
        return true; // damaged past its header: an empty cell
    }
    Cache.DecodedPixels += Int64(Full->Width()) * Full->Height();
    ++Cache.Decodes;
    // A JPEG comes at least at the size shown, the others at it (a pixel less where rounding
    // keeps the proportions otherwise).
    if (Full->Empty() || Full->Width() > FFileWidth || Full->Height() > FFileHeight ||
        (FKind == kJpeg && (Full->Width() < FWidth || Full->Height() < FHeight)))
        return true;
    if (FWidth == Full->Width() && FHeight == Full->Height()) {
        FScaled = std::move(Full);
    } else {
        FScaled.reset(New<TBitmap>());
        FScaled->SetSize(FWidth, FHeight);
        FScaled->Canvas()->StretchDraw(TRect{0, 0, FWidth, FHeight}, Full.get());
    }
    Hold();
    return true;
}

bool TLazyPicture::DecodeMetafile()
{
    LazyPictureCacheState& Cache = LazyPictureCache();
    // The file again as it is now: it must still be the metafile its header was. Its records
    // are played straight into a bitmap of the size shown.
    // A cell shows no more of a drawing than drawing into it may cost: the records past what
    // that pays for are played not at all, and read only as far as the last reading went. Each
    // reading reads on from where the last one stopped, in the file opened once.
    const int In = OpenPictureFile(FPath);
    if (In < 0)
        return false;
    const TScopeExit CloseIn([In] { ::close(In); });
    struct stat Stat;
    if (::fstat(In, &Stat) != 0)
        return false;
    if (Stat.st_size <= 0 || Stat.st_size > LazyPictureMaxFileBytes)
        return true;
    const std::int64_t FileSize = Stat.st_size;
    const std::int64_t Most = MetafileBudget(FWidth, FHeight).Work;
    const std::int64_t MostBytes = MetafileReadBytes(FWidth, FHeight);
    const std::int64_t MostRead = std::min<std::int64_t>(FileSize, LazyMetafileHeaderBytes + MostBytes);
    std::int64_t Budget = std::min(
        Most, std::max(LazyMetafileLeastWork, std::int64_t(FWidth) * FHeight / LazyMetafilePixelsPerWork));
    std::unique_ptr<TMetafile> Metafile(New<TMetafile>());
    std::vector<std::uint8_t> Bytes;
    for (;;) {
        const std::size_t Want =
            std::size_t(std::min<std::int64_t>(MostRead, std::int64_t(MetafilePrefixBytes(Budget))));
        if (Want > Bytes.size()) {
            const std::size_t Had = Bytes.size();
            Bytes.resize(Want);
            if (!ReadFully(In, std::int64_t(Had), Bytes.data() + Had, Want - Had))
                return false;
        }
        Integer W = 0, H = 0;
        if (!MetafileSize(Bytes, FileSize, W, H) || W != FFileWidth || H != FFileHeight)
            return true;
        MetafilePrefixRead Prefix;
        try {
            Metafile->SetHandle(SetEnhMetaFileBitsWithin(UINT(Bytes.size()), Bytes.data(),
                                                         std::uint64_t(FileSize), Budget, &Prefix));
        } catch (const Exception&) {
            return true; // damaged past its header: an empty cell
        }
        // Of those, the records the cell's frame affords when drawn (as the drawing prices them):
        // a long drawing shows what its first records drew rather than nothing. Reading goes on
        // while every record read is afforded, and the next one, as its kind and counts tell
        // before it is read, fits in the bytes left to read and in the price left to draw.
        MetafileInfo Read, Kept;
        GetMetafileInfo(Metafile->Handle(), &Read);
        std::int64_t Drawn = 0;
        KeepAffordedRecords(Metafile->Handle(), FWidth, FHeight, &Drawn);
        GetMetafileInfo(Metafile->Handle(), &Kept);
        if (Kept.RecordCount < Read.RecordCount ||
            std::int64_t(Read.RecordCount) >= Little32(&Bytes[4 + 40]) || Budget >= Most ||
            Prefix.NextBytes > MostBytes - Prefix.Bytes || Prefix.NextPlayWork > Most - Drawn)
            break;
        Budget = std::min(Most, Budget * LazyMetafileReadGrowth);
    }
    MetafileInfo Info;
    if (GetMetafileInfo(Metafile->Handle(), &Info))
        Cache.MetafileRecords += Info.RecordCount;
    std::unique_ptr<TBitmap> Scaled(New<TBitmap>());
    Scaled->SetSize(FWidth, FHeight);
    Scaled->Canvas()->Brush()->SetColor(clWhite);
    Scaled->Canvas()->FillRect(TRect{0, 0, FWidth, FHeight});
    Scaled->Canvas()->StretchDraw(TRect{0, 0, FWidth, FHeight}, Metafile.get());
    Cache.DecodedPixels += Int64(FWidth) * FHeight;
    ++Cache.Decodes;
    FScaled = std::move(Scaled);
    Hold();
    return true;
}

void TLazyPicture::Hold()
{
    LazyPictureCacheState& Cache = LazyPictureCache();
    FFailed = false;
    Cache.Order.push_front(this);
    FCacheEntry = Cache.Order.begin();
    FInCache = true;
    Cache.Pixels += Int64(FWidth) * FHeight;
    // The least recently drawn give their pixels up; this one stays whatever its size.
    while (Cache.Pixels > Cache.Limit && Cache.Order.size() > 1)
        Cache.Order.back()->Release();
}

TBitmap* TLazyPicture::Bitmap()
{
    Decode();
    return FScaled.get();
}

void TLazyPicture::Draw(TCanvas* Canvas, Integer X, Integer Y)
{
    if (TBitmap* B = Bitmap())
        Canvas->Draw(X, Y, B);
}

Int64 TLazyPicture::CachedPixels()
{
    return LazyPictureCache().Pixels;
}

Int64 TLazyPicture::CacheLimit()
{
    return LazyPictureCache().Limit;
}

void TLazyPicture::SetCacheLimit(Int64 Pixels)
{
    LazyPictureCacheState& Cache = LazyPictureCache();
    Cache.Limit = std::max<Int64>(Pixels, 0);
    while (Cache.Pixels > Cache.Limit && Cache.Order.size() > 1)
        Cache.Order.back()->Release();
}

Int64 TLazyPicture::DecodeCount()
{
    return LazyPictureCache().Decodes;
}

Int64 TLazyPicture::DecodedPixels()
{
    return LazyPictureCache().DecodedPixels;
}

Int64 TLazyPicture::MetafileRecordsPlayed()
{
    return LazyPictureCache().MetafileRecords;
}

Int64 TLazyPicture::BytesRead()
{
    return LazyPictureCache().BytesRead;
}
