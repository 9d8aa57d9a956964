// The window layer's clipboard as an xls file's: a "Biff8" block put there (as spreadsheet
// programs copy cells) is pasted at a cell; plain text is not.

#include "RudUvud/xlsadapter/bridge/XlsFileClipboard.h"
#include "platform/forms/Clipbrd.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(XlsFileClipboard, ABiff8BlockOnTheClipboardIsPastedAndPlainTextIsNot)
{
    TXLSFile Source(nullptr);
    Source.Connect();
    Source.NewFile(1);
    Source.SetCellValue(1, 1, TXlsVariant::FromString(u"Lamp"));
    Source.SetCellValue(1, 2, TXlsVariant::FromNumber(12));
    TMemoryStream Block;
    Source.Save(false, "", nullptr, nullptr, &Block);

    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(1);
    UseWindowClipboard(F);

    Clipboard()->SetAsText("Lamp\t12");
    TMemoryStream Read;
    EXPECT_FALSE(ReadClipboardBiff8(Read));
    F.PasteFromClipboard(3, 2);
    EXPECT_TRUE(F.GetCellValue(3, 2).IsEmpty());

    HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(Block.Size()));
    ASSERT_NE(H, nullptr);
    std::memcpy(GlobalLock(H), Block.Memory(), static_cast<std::size_t>(Block.Size()));
    GlobalUnlock(H);
    Clipboard()->SetAsHandle(RegisterClipboardFormat("Biff8"), H);
    EXPECT_TRUE(ReadClipboardBiff8(Read));
    EXPECT_EQ(Read.Size(), Block.Size());
    F.PasteFromClipboard(3, 2);
    EXPECT_EQ(F.GetCellValue(3, 2), TXlsVariant::FromString(u"Lamp"));
    EXPECT_EQ(F.GetCellValue(3, 3), TXlsVariant::FromNumber(12));
    ResetClipboardState();
}
