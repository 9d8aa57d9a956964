// Text dropped by other programs on a grid whose paste events take part in the drop.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/support/VadDD.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Automation.h"
#include "platform/win/Clipboard.h"

#include <string>
#include <vector>

namespace foreigndrop {

class ForeignDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        OleInitialize(nullptr);
        G = gridtest::NewShownGrid(Form, 5, 6);
        G->SetBounds(0, 0, 500, 250);
        G->SetDefaultColWidth(90);
        G->SetDefaultRowHeight(30);
        for (Integer R = 0; R < 6; ++R)
            for (Integer C = 0; C < 5; ++C)
                G->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->DragDropSettings()->SetOleDropTarget(true);
        uitest::PumpUntilIdle();
    }
    void TearDown() override
    {
        Form->Free();
        OleUninitialize();
    }

    DWORD DropBytes(const std::vector<std::pair<UINT, std::string>>& Data, Integer Col, Integer Row)
    {
        OlePtr<IDataObject> D(CreateDataObject());
        for (const auto& [F, Bytes] : Data)
            SetDataBytes(D.get(), F, Bytes.data(), Bytes.size());
        const TRect Rc = G->CellRect(Col, Row);
        const TPoint P = G->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
        IDropTarget* Target = FindDropTarget(G->Handle());
        DWORD Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        Target->DragEnter(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
        Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        Target->DragOver(MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
        Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        Target->Drop(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
        uitest::PumpUntilIdle();
        return Ef;
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

// A paste event handler that throws while a drop lands makes the drop one that was refused: it
// answers no effect (so a moving source keeps its cells) and leaves the grid as it was, with no
// row it opened and no field it wrote.
TEST_F(ForeignDrop, ADropAHandlerBreaksChangesNothing)
{
    std::vector<std::string> Shown;
    Application->OnException = [&](TObject*, const Exception& E) { Shown.push_back(E.Message()); };
    TScopeExit NoHandler([] { Application->OnException = nullptr; });
    auto Texts = [&] {
        std::vector<std::string> T;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                T.push_back(G->Cells(C, R));
        return T;
    };
    const std::vector<std::string> Before = Texts();
    for (const bool Insert : {false, true})
        for (const bool InAfterEvent : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (Insert ? "OleInsertRows, " : "")
                         << (InAfterEvent ? "after-paste event throws" : "before-paste event throws"));
            G->DragDropSettings()->OleInsertRows = Insert;
            int Fields = 0;
            G->OnClipboardBeforePasteCell = [&](TObject*, Integer, Integer, AnsiString&, bool&) {
                if (!InAfterEvent && ++Fields == 3)
                    throw Exception("the handler fails");
            };
            G->OnClipboardAfterPasteCell = [&](TObject*, Integer, Integer, const AnsiString&) {
                if (InAfterEvent && ++Fields == 2)
                    throw Exception("the handler fails");
            };
            Shown.clear();
            EXPECT_EQ(DropBytes({{CF_TEXT, std::string("p\tq\r\ns\tt") + '\0'}}, 1, 2),
                      DWORD(DROPEFFECT_NONE));
            EXPECT_EQ(Shown.size(), 1u) << "the handler's error is shown";
            EXPECT_EQ(Texts(), Before);
            // Back to the start for the next case.
            G->OnClipboardBeforePasteCell = nullptr;
            G->OnClipboardAfterPasteCell = nullptr;
            G->SetRowCount(6);
            for (Integer R = 0; R < 6; ++R)
                for (Integer C = 0; C < 5; ++C)
                    G->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
        }
}

} // namespace foreigndrop
