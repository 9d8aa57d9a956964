// SANE frames of every format converted into the packed DIB the acquisition hands over, or
// refused: each frame's buffer is exactly as long as its lines, so that a read past it shows
// under the sanitizers.

#include "controls/SaneManager.h"

#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace saneframes {

// A frame of W × H pixels whose sample S of pixel X on line Y is Value(X, Y, S) (0..255 scaled
// to the depth), lines padded to Pad extra bytes, as SANE's test device sends them: at depth 1 a
// colour line holds for each eight pixels a byte of each channel, a set bit for light, and a grey
// or one-channel line is line art, a set bit for none.
TSaneFrame Frame(SANE_Frame Format, int Depth, int W, int H, int Pad,
                 const std::function<int(int X, int Y, int S)>& Value)
{
    TSaneFrame F;
    const int Samples = Format == SANE_FRAME_RGB ? 3 : 1;
    const int Bytes = Depth == 1 ? (W + 7) / 8 * Samples : W * Samples * Depth / 8;
    F.Parameters.format = Format;
    F.Parameters.last_frame = SANE_TRUE;
    F.Parameters.pixels_per_line = W;
    F.Parameters.lines = H;
    F.Parameters.depth = Depth;
    F.Parameters.bytes_per_line = Bytes + Pad;
    F.Data = std::vector<Byte>(static_cast<std::size_t>(F.Parameters.bytes_per_line) * H, 0xAA);
    for (int Y = 0; Y < H; ++Y) {
        Byte* Line = F.Data.data() + static_cast<std::size_t>(Y) * F.Parameters.bytes_per_line;
        std::memset(Line, 0, static_cast<std::size_t>(Bytes));
        for (int X = 0; X < W; ++X)
            for (int S = 0; S < Samples; ++S) {
                const int V = Value(X, Y, S), I = X * Samples + S;
                if (Depth == 1 && Samples == 3)
                    Line[X / 8 * 3 + S] |= V ? 0x80 >> (X % 8) : 0;
                else if (Depth == 1)
                    Line[X / 8] |= V ? 0 : 0x80 >> (X % 8);
                else if (Depth == 8)
                    Line[I] = static_cast<Byte>(V);
                else {
                    const uint16_t Wide = static_cast<uint16_t>(V << 8 | 0x5A);
                    std::memcpy(Line + 2 * I, &Wide, 2);
                }
            }
    }
    return F;
}

struct TDib {
    BITMAPINFOHEADER Header{};
    std::vector<RGBQUAD> Table;
    std::vector<Byte> Pixels;
    // The colour of pixel (X, Y), Y counted from the top.
    uint32_t At(int X, int Y) const
    {
        const int Stride = (Header.biWidth * Header.biBitCount + 31) / 32 * 4;
        const Byte* Row = Pixels.data() + static_cast<std::size_t>(Header.biHeight - 1 - Y) * Stride;
        if (Header.biBitCount == 24)
            return Row[X * 3 + 2] << 16 | Row[X * 3 + 1] << 8 | Row[X * 3];
        const int Index = Header.biBitCount == 8 ? Row[X] : (Row[X / 8] >> (7 - X % 8)) & 1;
        const RGBQUAD& Q = Table[static_cast<std::size_t>(Index)];
        return Q.rgbRed << 16 | Q.rgbGreen << 8 | Q.rgbBlue;
    }
};

bool Convert(const std::vector<TSaneFrame>& Frames, TDib& Dib)
{
    HGLOBAL Block = SaneFramesToDib(Frames, 100);
    if (!Block)
        return false;
    const auto* Bytes = static_cast<const Byte*>(GlobalLock(Block));
    std::memcpy(&Dib.Header, Bytes, sizeof Dib.Header);
    const std::size_t Colours = Dib.Header.biClrUsed;
    const auto* Table = reinterpret_cast<const RGBQUAD*>(Bytes + sizeof Dib.Header);
    Dib.Table.assign(Table, Table + Colours);
    const Byte* Pixels = Bytes + sizeof Dib.Header + Colours * sizeof(RGBQUAD);
    Dib.Pixels.assign(Pixels, Pixels + Dib.Header.biSizeImage);
    GlobalUnlock(Block);
    GlobalFree(Block);
    return true;
}

// A colour per pixel that every depth can carry: full or nothing in each channel.
int Channel(int X, int Y, int S)
{
    return ((X + 2 * Y) >> S) & 1 ? 255 : 0;
}
uint32_t Colour(int X, int Y)
{
    return static_cast<uint32_t>(Channel(X, Y, 0) << 16 | Channel(X, Y, 1) << 8 | Channel(X, Y, 2));
}

TEST(SaneFrames, EveryFormatIsConvertedAsWhatItIs)
{
    // Odd widths, so that neither the frame's lines nor the bitmap's rows end on a whole word.
    for (int W : {1, 7, 13, 33})
        for (int Depth : {1, 8, 16})
            for (int Pad : {0, 3}) {
                SCOPED_TRACE("width " + std::to_string(W) + " depth " + std::to_string(Depth) + " pad " +
                             std::to_string(Pad));
                const int H = 5;
                TDib Dib;
                // Colour in one frame.
                ASSERT_TRUE(Convert({Frame(SANE_FRAME_RGB, Depth, W, H, Pad, Channel)}, Dib));
                EXPECT_EQ(24, Dib.Header.biBitCount);
                EXPECT_EQ(W, Dib.Header.biWidth);
                EXPECT_EQ(H, Dib.Header.biHeight);
                for (int Y = 0; Y < H; ++Y)
                    for (int X = 0; X < W; ++X)
                        ASSERT_EQ(Colour(X, Y), Dib.At(X, Y)) << X << "," << Y;
                // The same in three passes, in any order of the frames.
                for (bool Reversed : {false, true}) {
                    std::vector<TSaneFrame> Passes;
                    for (int C = 0; C < 3; ++C) {
                        const int Ch = Reversed ? 2 - C : C;
                        TSaneFrame F = Frame(static_cast<SANE_Frame>(SANE_FRAME_RED + Ch), Depth, W, H, Pad,
                                             [Ch](int X, int Y, int) { return Channel(X, Y, Ch); });
                        F.Parameters.last_frame = C == 2;
                        Passes.push_back(std::move(F));
                    }
                    TDib Three;
                    ASSERT_TRUE(Convert(Passes, Three));
                    EXPECT_EQ(Dib.Pixels, Three.Pixels);
                }
                // Grey: line art at depth 1 (1 is black), 8-bit grey otherwise.
                auto Level = [](int X, int Y, int) { return (X * 37 + Y * 11) % 256; };
                auto Art = [](int X, int Y, int) { return (X + Y) % 3 == 0 ? 0 : 255; };
                ASSERT_TRUE(
                    Convert({Frame(SANE_FRAME_GRAY, Depth, W, H, Pad, Depth == 1 ? Art : Level)}, Dib));
                EXPECT_EQ(Depth == 1 ? 1 : 8, Dib.Header.biBitCount);
                for (int Y = 0; Y < H; ++Y)
                    for (int X = 0; X < W; ++X) {
                        const uint32_t Grey =
                            static_cast<uint32_t>(Depth == 1 ? Art(X, Y, 0) : Level(X, Y, 0));
                        ASSERT_EQ(Grey << 16 | Grey << 8 | Grey, Dib.At(X, Y)) << X << "," << Y;
                    }
            }
}

TEST(SaneFrames, FramesThatAreNoSuchPageAreRefused)
{
    auto Grey = [](int, int, int) { return 128; };
    TDib Dib;
    // Lines shorter than their samples (colour at depth 1 read as if it were 8 bits wide).
    TSaneFrame Short = Frame(SANE_FRAME_RGB, 1, 40, 4, 0, Grey);
    Short.Parameters.bytes_per_line = 5; // 40 pixels of one bit, not three
    Short.Data.resize(20);
    EXPECT_FALSE(Convert({Short}, Dib));
    // A depth SANE frames do not have here, a frame of one colour alone, two frames, three
    // frames of which two are red, frames of different widths.
    TSaneFrame Odd = Frame(SANE_FRAME_GRAY, 8, 8, 2, 0, Grey);
    Odd.Parameters.depth = 4;
    EXPECT_FALSE(Convert({Odd}, Dib));
    TSaneFrame Red = Frame(SANE_FRAME_GRAY, 8, 8, 2, 0, Grey);
    Red.Parameters.format = SANE_FRAME_RED;
    EXPECT_FALSE(Convert({Red}, Dib));
    TSaneFrame Green = Red, Blue = Red;
    Green.Parameters.format = SANE_FRAME_GREEN;
    Blue.Parameters.format = SANE_FRAME_BLUE;
    EXPECT_FALSE(Convert({Red, Green}, Dib));
    EXPECT_FALSE(Convert({Red, Green, Red}, Dib));
    TSaneFrame Wide = Frame(SANE_FRAME_GRAY, 8, 9, 2, 0, Grey);
    Wide.Parameters.format = SANE_FRAME_BLUE;
    EXPECT_FALSE(Convert({Red, Green, Wide}, Dib));
    EXPECT_TRUE(Convert({Red, Green, Blue}, Dib));
    // A short last line is left out; no line at all is an empty page.
    TSaneFrame Cut = Frame(SANE_FRAME_RGB, 16, 5, 3, 0, Grey);
    Cut.Parameters.lines = -1; // not known before the end, as from a hand scanner
    Cut.Data.resize(Cut.Data.size() - 1);
    ASSERT_TRUE(Convert({Cut}, Dib));
    EXPECT_EQ(2, Dib.Header.biHeight);
    Cut.Data.clear();
    ASSERT_TRUE(Convert({Cut}, Dib));
    EXPECT_EQ(0, Dib.Header.biHeight);
}

} // namespace saneframes
