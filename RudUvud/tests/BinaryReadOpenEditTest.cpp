// Cells read from a binary cell stream or file (a whole grid, or a block placed at a cell) while
// the user has an edit open on a cell the read writes: the edit must end without writing; ended
// later, its text would land over the cell the read just stored.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/Streams.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class BinaryReadOpenEditTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // Five columns by seven rows, each normal cell "<Tag><col><row>".
    TDidAririzEvar* Filled(const std::string& Tag)
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, 7);
        for (Integer R = 1; R < 7; ++R)
            for (Integer C = 1; C < 5; ++C)
                G->SetCells(C, R, Tag + std::to_string(C) + std::to_string(R));
        return G;
    }
    TForm* Form = nullptr;
};

} // namespace

TEST_F(BinaryReadOpenEditTest, TheEditOpenAtTheReadWritesNothingOverWhatWasRead)
{
    struct TRead {
        const char* Name;
        std::function<void(TDidAririzEvar* From, TDidAririzEvar* Into)> Run;
    };
    const std::string Path = ::testing::TempDir() + "binary-read-open-edit.bin";
    const TRead Reads[] = {
        {"LoadFromBinStream",
         [](TDidAririzEvar* From, TDidAririzEvar* Into) {
             auto S = std::make_unique<TMemoryStream>();
             From->SaveToBinStream(S.get());
             S->SetPosition(0);
             Into->LoadFromBinStream(S.get());
         }},
        {"LoadFromBinFile",
         [&Path](TDidAririzEvar* From, TDidAririzEvar* Into) {
             From->SaveToBinFile(Path);
             Into->LoadFromBinFile(Path);
         }},
        // The block of cells (1,1)-(4,6) placed at (1,1): where it was.
        {"LoadAtPointFromBinStream",
         [](TDidAririzEvar* From, TDidAririzEvar* Into) {
             auto S = std::make_unique<TMemoryStream>();
             From->SaveRectToBinStream(TRect{1, 1, 4, 6}, S.get());
             S->SetPosition(0);
             Into->LoadAtPointFromBinStream(TPoint{1, 1}, S.get());
         }},
    };
    for (const TRead& Read : Reads) {
        SCOPED_TRACE(Read.Name);
        TDidAririzEvar* From = Filled("s");
        TDidAririzEvar* G = Filled("g");
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->SetFocus();
        G->SetCol(3);
        G->SetRow(3);
        uitest::PumpUntilIdle();
        uitest::PressKey(VK_F2);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText("typed");
        ASSERT_TRUE(G->EditorMode());

        Read.Run(From, G);
        EXPECT_FALSE(G->EditorMode()) << "the edit stays open over the cells read";
        // The user ends whatever is still open.
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        EXPECT_EQ(G->Cells(3, 3), "s33") << "the edit's text landed over the cell read";
        for (Integer R = 1; R < 7; ++R)
            for (Integer C = 1; C < 5; ++C)
                if (C != 3 || R != 3)
                    EXPECT_EQ(G->Cells(C, R), "s" + std::to_string(C) + std::to_string(R));
        G->Free();
        From->Free();
    }
}
