#include "dropdowns/LazyPicture.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The largest picture file read; a bigger one is no picture for a list.
constexpr std::int64_t LazyPictureMaxFileBytes = std::int64_t(32) << 20;
// How much of a file its header may take (a JPEG's size follows its metadata).
constexpr std::size_t LazyPictureHeaderBytes = 256 * 1024;

struct LazyPictureCacheState {
    std::list<TLazyPicture*> Order; // most recently drawn first
    Int64 Pixels = 0;
    Int64 Limit = Int64(4) << 20; // 16 MB of pixels: 256 pictures of 128 x 128
    Int64 Decodes = 0;
};

LazyPictureCacheState& LazyPictureCache()
{
    static LazyPictureCacheState State;
    return State;
}

// Up to Limit bytes of the file from its start; empty when it cannot be read or is no regular
// file of a size a picture may have.
std::vector<std::uint8_t> ReadStart(const AnsiString& Path, std::size_t Limit)
{
    // Only a regular file: opening a pipe would wait for a writer.
    std::error_code Error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(Path), Error))
        return {};
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return {};
    In.seekg(0, std::ios::end);
    const std::streamoff Size = In.tellg();
    if (Size <= 0 || Size > LazyPictureMaxFileBytes)
        return {};
    In.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> Bytes(std::min<std::size_t>(std::size_t(Size), Limit));
    In.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Bytes.size()));
    if (In.gcount() != std::streamsize(Bytes.size()))
        return {};
    return Bytes;
}

std::uint32_t Little32(const std::uint8_t* P)
{
    return std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 |
           std::uint32_t(P[3]) << 24;
}

// The size a BMP header gives; false for anything that is not one.
bool BmpSize(const std::vector<std::uint8_t>& B, Integer& W, Integer& H)
{
    if (B.size() < 26 || B[0] != 'B' || B[1] != 'M')
        return false;
    const std::uint32_t Info = Little32(&B[14]);
    if (Info == 12) {
        W = Integer(B[18] | B[19] << 8);
        H = Integer(B[20] | B[21] << 8);
    } else if (Info == 40 || Info == 52 || Info == 56 || Info == 64 || Info == 108 || Info == 124) {
        W = Integer(std::int32_t(Little32(&B[18])));
        const std::int32_t Rows = std::int32_t(Little32(&B[22]));
        if (Rows == INT32_MIN)
            return false;
        H = Integer(Rows < 0 ? -Rows : Rows); // negative: rows top-down
    } else {
        return false;
    }
    return true;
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
    return Ext == "bmp" || Ext == "jpg" || Ext == "jpeg" || Ext == "jpe";
}

std::shared_ptr<TLazyPicture> TLazyPicture::FromFile(const AnsiString& Path, Integer Bound)
{
    const AnsiString Ext = LazyPictureExtension(Path);
    if (!Reads(Ext))
        return nullptr;
    const std::vector<std::uint8_t> Start = ReadStart(Path, LazyPictureHeaderBytes);
    Integer W = 0, H = 0;
    const bool Jpeg = Ext != "bmp";
    if (Start.empty() || !(Jpeg ? JpegSize(Start, W, H) : BmpSize(Start, W, H)))
        return nullptr;
    if (W <= 0 || H <= 0 || W > gdi::MaxDibSide || H > gdi::MaxDibSide ||
        std::int64_t(W) * H > gdi::MaxDibPixels)
        return nullptr;
    std::shared_ptr<TLazyPicture> P(new TLazyPicture());
    P->FPath = Path;
    P->FJpeg = Jpeg;
    P->FFileWidth = W;
    P->FFileHeight = H;
    Bound = std::max<Integer>(Bound, 1);
    if (W <= Bound && H <= Bound) {
        P->FWidth = W;
        P->FHeight = H;
    } else if (W >= H) {
        P->FWidth = Bound;
        P->FHeight = std::max<Integer>(1, Integer((std::int64_t(H) * Bound + W / 2) / W));
    } else {
        P->FHeight = Bound;
        P->FWidth = std::max<Integer>(1, Integer((std::int64_t(W) * Bound + H / 2) / H));
    }
    return P;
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
    if (FFailed)
        return;
    FFailed = true;
    const std::vector<std::uint8_t> Bytes = ReadStart(FPath, std::size_t(LazyPictureMaxFileBytes));
    if (Bytes.empty())
        return;
    std::unique_ptr<TBitmap> Full(New<TBitmap>());
    try {
        // A JPEG is decoded straight at a fraction of its size when that covers the size shown.
        Full->SetHandle(FJpeg ? LoadJpeg(Bytes.data(), Bytes.size(), FWidth, FHeight)
                              : LoadBmp(Bytes.data(), Bytes.size()));
    } catch (const Exception&) {
        return; // damaged past its header: an empty cell
    }
    ++Cache.Decodes;
    if (Full->Empty() || Full->Width() < FWidth || Full->Height() < FHeight || Full->Width() > FFileWidth ||
        Full->Height() > FFileHeight)
        return;
    if (FWidth == Full->Width() && FHeight == Full->Height()) {
        FScaled = std::move(Full);
    } else {
        FScaled.reset(New<TBitmap>());
        FScaled->SetSize(FWidth, FHeight);
        FScaled->Canvas()->StretchDraw(TRect{0, 0, FWidth, FHeight}, Full.get());
    }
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
