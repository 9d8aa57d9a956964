#include "RudUvud/xlsadapter/bridge/ImageHelpers.h"

#include <gtest/gtest.h>

#include <map>

// A workbook stand-in for the picture helpers: columns of 64 px, rows of 20 px, one hidden column.
struct FakeBook {
    std::map<Integer, Integer> Widths; // in 1/256 character
    Integer HiddenCol = -1;
    TColor Palette[57] = {};
    Integer GetColumnWidthHiddenIsZero(Integer Col) const
    {
        if (Col == HiddenCol)
            return 0;
        auto it = Widths.find(Col);
        return it != Widths.end() ? it->second : static_cast<Integer>(64 * ColMult);
    }
    bool IsEmptyRow(Integer) const { return true; }
    Integer GetRowHeight(Integer) const { return 300; }
    Integer GetDefaultRowHeight() const { return 300; }
    TColor GetColorPalette(Integer I) const { return Palette[I]; }
    void SetColorPalette(Integer I, TColor C) { Palette[I] = C; }
};

TEST(PictureHelpers, CalcImgCellsAndDimentionsAreInverse)
{
    FakeBook book;
    TImageProperties p;
    CalcImgCells(&book, 2, 3, 10, 16, 50, 100, p);
    EXPECT_EQ(p.StartRow, 2);
    EXPECT_EQ(p.StartCol, 3);
    EXPECT_EQ(p.StartColOffset, 256); // 16 of 64 px
    EXPECT_EQ(p.EndCol, 4);           // 48 px left in col 3, 52 more in col 4
    EXPECT_EQ(p.EndRow, 4);
    TClientAnchor a{0,
                    Word(p.StartCol),
                    Word(p.StartColOffset),
                    Word(p.StartRow),
                    Word(p.StartRowOffset),
                    Word(p.EndCol),
                    Word(p.EndColOffset),
                    Word(p.EndRow),
                    Word(p.EndRowOffset)};
    Integer w, h;
    CalcImgDimentions(&book, a, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
}

TEST(PictureHelpers, CalcImgCellsClampsAtTheSheetEdgesAndSurvivesHiddenCells)
{
    FakeBook book;
    TImageProperties p;
    CalcImgCells(&book, 65530, 250, 0, 0, 20 * 20, 64 * 20, p);
    EXPECT_EQ(p.EndRow, 65536);
    EXPECT_EQ(p.EndCol, 256);
    EXPECT_GE(p.StartRow, 1);
    EXPECT_LT(p.StartRow, 65530);
    EXPECT_LT(p.StartCol, 250);
    // A hidden anchor column has no width to divide by.
    book.HiddenCol = 1;
    CalcImgCells(&book, 1, 1, 0, 0, 10, 10, p);
    EXPECT_GE(p.StartColOffset, 0);
    EXPECT_THROW(CalcImgCells<FakeBook>(nullptr, 1, 1, 0, 0, 1, 1, p), EExcelException);
}

TEST(PictureHelpers, MatchNearestColorRecoloursOnlyFreeEntriesInsideTheArray)
{
    FakeBook book;
    for (Integer i = 1; i <= 56; ++i)
        book.Palette[i] = 0x000000;
    book.Palette[56] = 0x123456; // entry 56 is never considered
    BooleanArray none;
    EXPECT_NE(MatchNearestColor(&book, 0x123456, none), 56);
    BooleanArray used(10, false);
    Integer e = MatchNearestColor(&book, 0x123456, used);
    EXPECT_EQ(e, 3); // 1 and 2 are never re-coloured
    EXPECT_EQ(book.Palette[3], 0x123456u);
    for (Integer k = 0; k < 7; ++k)
        MatchNearestColor(&book, 0x010101 * (k + 2), used);
    // All of 3..9 are taken now: the nearest entry is reused without re-colouring.
    TColor before = book.Palette[10];
    MatchNearestColor(&book, 0xABCDEF, used);
    EXPECT_EQ(book.Palette[10], before);
}
