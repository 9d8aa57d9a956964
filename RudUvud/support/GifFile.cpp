/*
 * Turns GIF bytes into a bitmap in two stages. GifWalk scans the block structure once and records
 * each image descriptor's offset and size, plus the delay and transparent index from the graphic
 * control extension before it. GifDecodeFrame uses that layout to LZW-decode one frame with
 * Decompress into palette indices, then maps them to colours in a cairo ARGB32 surface, reordering
 * interlaced rows. The layout must come from the same Data and Size given to GifDecodeFrame.
 * Malformed input throws EInvalidGraphic, while compressed data that ends early leaves the
 * remaining pixels at their fill value.
 */
#include "RudUvud/support/GifFile.h"

#include "platform/win/GraphicsOwners.h"

#include <algorithm>
#include <cairo.h>

#include <cstring>

namespace {

// A picture larger than this many pixels is refused rather than allocated.
constexpr std::size_t MaxPixels = std::size_t(1) << 22; // 2048 x 2048

// The caller must already have checked that both bytes lie inside the buffer.
std::uint16_t LittleWord(const std::uint8_t* P)
{
    return std::uint16_t(P[0] | (P[1] << 8));
}

// Skips a chain of data sub-blocks starting at At; returns the offset after the terminator, or
// 0 when the chain runs past the end.
std::size_t SkipSubBlocks(const std::uint8_t* Data, std::size_t Size, std::size_t At)
{
    // Each sub-block is a length byte followed by that many bytes. For example, bytes 3,a,b,c,0
    // starting at offset 10 return 15. A result of 0 is never a valid offset, so it can signal
    // overrun.
    while (At < Size) {
        const std::size_t Length = Data[At];
        if (Length == 0)
            return At + 1;
        At += 1 + Length;
    }
    return 0;
}

} // namespace

TGifLayout GifWalk(const std::uint8_t* Data, std::size_t Size)
{
    TGifLayout Layout;
    // Only "GIF8" is compared, so both 87a and 89a headers pass. The logical screen flags are at
    // offset 10.
    if (!Data || Size < 13 || std::memcmp(Data, "GIF8", 4) != 0)
        return Layout;
    Layout.IsGif = true;
    Layout.ScreenWidth = LittleWord(Data + 6);
    Layout.ScreenHeight = LittleWord(Data + 8);
    std::size_t At = 13;
    // Bit 7 means a global colour table follows, with 2^(n+1) RGB entries where n is the low three
    // bits. For example, n=7 gives 256 entries, or 768 bytes.
    if (Data[10] & 0x80)
        At += 3u * (std::size_t(1) << ((Data[10] & 7) + 1));
    // These hold the latest graphic control extension's values, or -1 when there is none. They
    // attach to the next image descriptor and are reset there, so they never reach a later frame.
    int Delay = -1, Transparent = -1;
    while (At < Size) {
        const std::uint8_t Block = Data[At];
        if (Block == 0x3B) // trailer
            break;
        if (Block == 0x21) {
            if (At + 2 > Size)
                break;
            const std::uint8_t Label = Data[At + 1];
            // Extension layout: block size 4 at +2, flags at +3 (bit 0 is the transparency flag),
            // delay at +4..+5 and transparent index at +6. At+8 covers all of them. Extensions
            // with any other label are skipped whole.
            if (Label == 0xF9 && At + 8 <= Size && Data[At + 2] == 4) {
                Delay = LittleWord(Data + At + 4);
                Transparent = (Data[At + 3] & 1) ? Data[At + 6] : -1;
            }
            const std::size_t Next = SkipSubBlocks(Data, Size, At + 2);
            if (Next == 0)
                break;
            At = Next;
            continue;
        }
        // Any other block, a truncated descriptor or the frame cap ends the walk, and the frames
        // found so far are kept.
        if (Block != 0x2C || At + 10 > Size || Layout.Frames.size() >= MaxGifFrames)
            break;
        TGifFrame Frame;
        Frame.Descriptor = At;
        Frame.Left = LittleWord(Data + At + 1);
        Frame.Top = LittleWord(Data + At + 3);
        Frame.Width = LittleWord(Data + At + 5);
        Frame.Height = LittleWord(Data + At + 7);
        Frame.Delay = Delay;
        Frame.Transparent = Transparent;
        Delay = Transparent = -1;
        Layout.Frames.push_back(Frame);
        // The frame is already pushed, so a frame whose data is cut short is still listed. Next
        // skips the 10 descriptor bytes and any local colour table, then the code-size byte, then
        // the data sub-blocks.
        std::size_t Next = At + 10;
        if (Data[At + 9] & 0x80)
            Next += 3u * (std::size_t(1) << ((Data[At + 9] & 7) + 1));
        Next += 1; // LZW minimum code size
        if (Next > Size)
            break;
        Next = SkipSubBlocks(Data, Size, Next);
        if (Next == 0)
            break;
        At = Next;
    }
    return Layout;
}

namespace {

// LZW-decodes the sub-block chain at At into Out (at most Out.size() indices are written).
void Decompress(const std::uint8_t* Data, std::size_t Size, std::size_t At, int MinCodeSize,
                std::vector<std::uint8_t>& Out)
{
    // With MinCodeSize 8, Clear is 256, EndCode is 257, the first free code is 258 and codes start
    // 9 bits wide.
    if (MinCodeSize < 2 || MinCodeSize > 11)
        throw EInvalidGraphic("GIF image is not valid");
    const int Clear = 1 << MinCodeSize, EndCode = Clear + 1;
    std::vector<std::uint16_t> Prefix(4096);
    // Stack has one slot beyond 4096 because the final push after a chain of 4096 lands at index
    // 4096.
    std::vector<std::uint8_t> Suffix(4096), Stack(4097);
    int CodeSize = MinCodeSize + 1, NextCode = Clear + 2, Previous = -1;
    std::uint8_t FirstChar = 0;
    std::uint32_t Bits = 0;
    int BitCount = 0;
    std::size_t Written = 0, BlockLeft = 0;
    // Codes below Clear stand for themselves. Prefix is never read for them because the chain walk
    // stops below Clear.
    for (int I = 0; I < Clear; ++I)
        Suffix[I] = std::uint8_t(I);
    while (Written < Out.size()) {
        // Bits are taken least-significant first across sub-block boundaries. BlockLeft counts the
        // bytes left in the current sub-block.
        while (BitCount < CodeSize) {
            if (BlockLeft == 0) {
                if (At >= Size || Data[At] == 0)
                    return; // data ends early: the rest of the frame stays background
                BlockLeft = Data[At++];
            }
            if (At >= Size)
                return;
            Bits |= std::uint32_t(Data[At++]) << BitCount;
            BitCount += 8;
            --BlockLeft;
        }
        int Code = int(Bits & ((1u << CodeSize) - 1));
        Bits >>= CodeSize;
        BitCount -= CodeSize;
        // Clear resets the dictionary and the code width, so the next code must be a literal.
        if (Code == Clear) {
            CodeSize = MinCodeSize + 1;
            NextCode = Clear + 2;
            Previous = -1;
            continue;
        }
        if (Code == EndCode)
            return;
        std::size_t Depth = 0;
        int Current = Code;
        // The first code after the start or after a Clear is emitted directly and seeds FirstChar
        // for the next entry.
        if (Previous < 0) {
            if (Code >= Clear)
                throw EInvalidGraphic("GIF image is not valid");
            Out[Written++] = FirstChar = std::uint8_t(Code);
            Previous = Code;
            continue;
        }
        // Code == NextCode is the KwKwK case: the string is Previous's string plus its own first
        // character. That character is pushed first because the stack is emitted in reverse.
        if (Code > NextCode || (Code == NextCode && NextCode >= 4096))
            throw EInvalidGraphic("GIF image is not valid");
        if (Code == NextCode) {
            Stack[Depth++] = FirstChar;
            Current = Previous;
        }
        // This walks the prefix chain, pushing suffixes. The Depth cap stops over-long or cyclic
        // chains, and output is cut at Out.size().
        while (Current >= Clear) {
            if (Depth >= 4096)
                throw EInvalidGraphic("GIF image is not valid");
            Stack[Depth++] = Suffix[Current];
            Current = Prefix[Current];
        }
        FirstChar = Suffix[Current];
        Stack[Depth++] = FirstChar;
        while (Depth > 0 && Written < Out.size())
            Out[Written++] = Stack[--Depth];
        // The new entry is Previous's string plus the current string's first character. The width
        // grows when NextCode reaches 2^CodeSize, up to 12 bits. Past 4096 entries nothing is
        // added until a Clear.
        if (NextCode < 4096) {
            Prefix[NextCode] = std::uint16_t(Previous);
            Suffix[NextCode] = FirstChar;
            ++NextCode;
            if (NextCode == (1 << CodeSize) && CodeSize < 12)
                ++CodeSize;
        }
        Previous = Code;
    }
}

} // namespace

HBITMAP GifDecodeFrame(const std::uint8_t* Data, std::size_t Size, const TGifLayout& Layout,
                       std::size_t Index, Integer FitWidth, Integer FitHeight)
{
    PictureMeter Meter(FitWidth > 0 && FitHeight > 0 ? CellPictureBudget(FitWidth, FitHeight)
                                                     : PictureBudget{});
    if (!Layout.IsGif || Index >= Layout.Frames.size())
        throw EInvalidGraphic("GIF image is not valid");
    const TGifFrame& Frame = Layout.Frames[Index];
    if (Frame.Descriptor + 10 > Size)
        throw EInvalidGraphic("GIF image is not valid");
    const std::size_t W = Frame.Width, H = Frame.Height;
    if (W > 0 && H > 0 && !PictureSizeFits(std::int64_t(W), std::int64_t(H)))
        throw EInvalidGraphic(std::string("GIF image is not valid: ") + SPictureTooLarge);
    if (W == 0 || H == 0 || W * H > MaxPixels)
        throw EInvalidGraphic("GIF image is not valid");
    // Every pixel is decoded and coloured once and held twice (its index and its colour); the
    // frame's own compressed bytes (up to the next frame) are read once.
    const std::size_t FrameEnd =
        Index + 1 < Layout.Frames.size() ? std::min(Size, Layout.Frames[Index + 1].Descriptor) : Size;
    Meter.Narrow(FullPictureBudget(std::int64_t(W), std::int64_t(H)));
    Meter.Keep(std::int64_t(W * H) * 5, "GIF image is too large");
    // The work charge grows with rows and compressed bytes. For example, a 100x50 frame costs
    // 50*(1+1)*2 = 200, plus the frame's bytes divided by 64.
    Meter.Spend(std::int64_t(H) * (1 + std::int64_t(W) / 64) * 2 +
                    std::int64_t(FrameEnd - std::min(FrameEnd, Frame.Descriptor)) / 64,
                "GIF image is too large");
    std::size_t At = Frame.Descriptor + 10;
    const std::uint8_t* Palette = nullptr;
    std::size_t PaletteSize = 0;
    const std::uint8_t Flags = Data[Frame.Descriptor + 9];
    // A local table takes precedence over the global one. With neither, Palette stays null and
    // every pixel becomes transparent.
    if (Flags & 0x80) {
        Palette = Data + At;
        PaletteSize = std::size_t(1) << ((Flags & 7) + 1);
        At += 3 * PaletteSize;
    } else if (Data[10] & 0x80) {
        Palette = Data + 13;
        PaletteSize = std::size_t(1) << ((Data[10] & 7) + 1);
    }
    // At must point at the code-size byte, and the whole palette must lie inside Data.
    if (At >= Size || (Palette && Palette + 3 * PaletteSize > Data + Size))
        throw EInvalidGraphic("GIF image is not valid");
    // The prefill uses the transparent index when there is one, so pixels that truncated data
    // never reaches end up transparent.
    std::vector<std::uint8_t> Indices(W * H, Frame.Transparent >= 0 ? std::uint8_t(Frame.Transparent) : 0);
    Decompress(Data, Size, At + 1, Data[At], Indices);

    TOwnedSurface Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(W), int(H)));
    if (cairo_surface_status(Surface.get()) != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic("GIF image is too large");
    unsigned char* Pixels = cairo_image_surface_get_data(Surface.get());
    const int Stride = cairo_image_surface_get_stride(Surface.get());
    const bool Interlaced = (Flags & 0x40) != 0;
    // Rows of an interlaced image arrive in four passes.
    std::vector<std::size_t> RowOrder;
    RowOrder.reserve(H);
    // Interlaced passes visit every 8th row from 0, every 8th from 4, every 4th from 2, then every
    // 2nd from 1. For H=5 the order is 0,4,2,1,3.
    if (Interlaced) {
        for (std::size_t Y = 0; Y < H; Y += 8)
            RowOrder.push_back(Y);
        for (std::size_t Y = 4; Y < H; Y += 8)
            RowOrder.push_back(Y);
        for (std::size_t Y = 2; Y < H; Y += 4)
            RowOrder.push_back(Y);
        for (std::size_t Y = 1; Y < H; Y += 2)
            RowOrder.push_back(Y);
    } else {
        for (std::size_t Y = 0; Y < H; ++Y)
            RowOrder.push_back(Y);
    }
    for (std::size_t Row = 0; Row < H; ++Row) {
        // Decoded row Row lands at row RowOrder[Row]. The row start comes from Stride, which may
        // exceed 4*W.
        auto* Line = reinterpret_cast<std::uint32_t*>(Pixels + RowOrder[Row] * std::size_t(Stride));
        for (std::size_t X = 0; X < W; ++X) {
            const std::uint8_t I = Indices[Row * W + X];
            // A transparent index, a missing palette or an index past the table all give the fully
            // transparent pixel 0.
            if (int(I) == Frame.Transparent || !Palette || I >= PaletteSize) {
                Line[X] = 0;
                continue;
            }
            const std::uint8_t* C = Palette + 3 * std::size_t(I);
            // With alpha at 255, cairo's premultiplied ARGB32 takes the RGB bytes unchanged.
            Line[X] = 0xFF000000u | (std::uint32_t(C[0]) << 16) | (std::uint32_t(C[1]) << 8) | C[2];
        }
    }
    // Cairo must be told the pixels were written directly before the surface is read.
    cairo_surface_mark_dirty(Surface.get());
    // The bitmap holds a reference of its own: this one goes when the function ends.
    HBITMAP Bitmap = CreateBitmapFromSurface(Surface.get());
    if (!Bitmap)
        throw EInvalidGraphic("GIF image is too large");
    return Bitmap;
}
