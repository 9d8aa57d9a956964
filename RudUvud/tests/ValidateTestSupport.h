#pragma once

// An edit driven as the user makes it, and the cell validation handlers, for the text and the
// wide (Unicode) editors alike: texts are UTF-8 on the test's side whichever editor validates.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/Strings.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <functional>
#include <string>

namespace gridtest {

// G open to the user's edits, by the wide editor when Wide.
inline void EditableBy(TDidAririzEvar* G, bool Wide)
{
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    if (Wide)
        G->OnGetEditorType = [](TObject*, Integer, Integer, TEditorType& E) { E = edUniEdit; };
}

// The user goes to display cell (Col, Row), opens its editor by F2, types Text over the cell's
// text and ends the edit by End (Enter when there is none).
inline void TypeIntoCell(TDidAririzEvar* G, Integer Col, Integer Row, const char* Text,
                         const std::function<void()>& End = nullptr)
{
    G->GotoCell(Col, Row);
    uitest::PumpUntilIdle();
    uitest::PressKey(VK_F2);
    SendMessage(GetFocus(), EM_SETSEL, 0, -1);
    uitest::TypeText(Text);
    if (End)
        End();
    else
        uitest::PressKey(VK_RETURN);
    uitest::PumpUntilIdle();
}

// The text of display cell (Col, Row) as it reads, wide text in UTF-8.
inline std::string TextOf(TDidAririzEvar* G, Integer Col, Integer Row)
{
    return G->IsWideCell(Col, Row) ? UTF8Encode(G->GetWideCells(Col, Row)) : G->Cells(Col, Row);
}

// Handler as both validation handlers of G, with the value in UTF-8.
inline void OnValidate(TDidAririzEvar* G, const std::function<void(std::string& Value, bool& Valid)>& Handler)
{
    G->OnCellValidate = [Handler](TObject*, Integer, Integer, AnsiString& Value, bool& Valid) {
        Handler(Value, Valid);
    };
    G->OnCellValidateWide = [Handler](TObject*, Integer, Integer, WideString& Value, bool& Valid) {
        std::string Text = UTF8Encode(Value);
        Handler(Text, Valid);
        Value = UTF8Decode(Text);
    };
}

// Both validation handlers of G taken away.
inline void NoValidate(TDidAririzEvar* G)
{
    G->OnCellValidate = nullptr;
    G->OnCellValidateWide = nullptr;
}

} // namespace gridtest
