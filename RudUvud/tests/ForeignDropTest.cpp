// Text dropped by other programs on a grid whose paste events take part in the drop.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/support/VadDD.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/ExceptionGuard.h"
#include "platform/win/Automation.h"
#include "platform/win/Clipboard.h"

#include <cstdint>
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
    const uitest::ApplicationExceptionsTo OwnErrors(
        [&](TObject*, const Exception& E) { Shown.push_back(E.Message()); });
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

// Another program's drag that offers the grid's cells (or RTF) together with a link (as a program
// may that shows its cells as a table of links) lands one of them: the cells, or the link alone.
// The link written over the first cell the block has just written leaves a block that is neither.
// The drop answers as the drag was shown while it moved (a copy once a link is offered alone with
// RTF, since the link would be taken as a copy) and one undo takes all of it back.
TEST_F(ForeignDrop, CellsOfferedWithALinkLandAsOnePayload)
{
    TDidAririzEvar* Other = gridtest::NewShownGrid(Form, 3, 3);
    TScopeExit FreeOther([&] { Other->Free(); });
    for (Integer R = 0; R < 3; ++R)
        for (Integer C = 0; C < 3; ++C)
            Other->SetCells(C, R, "s" + std::to_string(C) + "r" + std::to_string(R));
    TMemoryStream MS;
    Other->SaveRectToBinStream(TRect{1, 1, 2, 2}, &MS);
    // The block of the cell format: its size, then the stream.
    std::string Block(4, '\0');
    const std::uint32_t Size = static_cast<std::uint32_t>(MS.Size());
    for (int I = 0; I < 4; ++I)
        Block[static_cast<std::size_t>(I)] = static_cast<char>((Size >> (8 * I)) & 0xFF);
    Block.append(static_cast<const char*>(MS.Memory()), static_cast<std::size_t>(MS.Size()));
    const std::string Link = std::string("http://prizes.example/") + '\0';
    const std::string Rich = std::string("{\\rtf1 prize}") + '\0';
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->DragDropSettings()->SetOleDropRTF(true);
    TScopeExit NoRTF([&] { G->DragDropSettings()->SetOleDropRTF(false); });
    struct TCase {
        const char* Name;
        std::vector<std::pair<UINT, std::string>> Data;
        std::vector<std::string> Richest; // the four cells with the richest payload landed
        DWORD Effect;                     // its answer
    };
    const TCase Cases[] = {
        {"cells and a link",
         {{CF_GridCells(), Block}, {CF_URLFormat(), Link}, {UINT(CF_TEXT), Link}},
         {"s1r1", "s2r1", "s1r2", "s2r2"},
         DROPEFFECT_MOVE},
        {"RTF and a link",
         {{CF_RTFFormat(), Rich}, {CF_URLFormat(), Link}, {UINT(CF_TEXT), Link}},
         {"{\\rtf1 prize}", "c2r1", "c1r2", "c2r2"},
         DROPEFFECT_COPY},
    };
    const std::vector<std::string> AsLink{"http://prizes.example/", "c2r1", "c1r2", "c2r2"};
    auto Got = [&] {
        return std::vector<std::string>{G->Cells(1, 1), G->Cells(2, 1), G->Cells(1, 2), G->Cells(2, 2)};
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        const std::vector<std::string> Before = Got();
        const DWORD Effect = DropBytes(K.Data, 1, 1);
        const std::vector<std::string> After = Got();
        EXPECT_TRUE(After == K.Richest || After == AsLink)
            << "landed: " << After[0] << " " << After[1] << " / " << After[2] << " " << After[3];
        EXPECT_EQ(Effect, After == AsLink ? DWORD(DROPEFFECT_COPY) : K.Effect);
        U->Undo();
        EXPECT_EQ(Got(), Before) << "one undo takes the whole drop back";
    }
}

} // namespace foreigndrop
