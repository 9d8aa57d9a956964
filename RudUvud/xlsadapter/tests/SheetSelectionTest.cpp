// The sheet a workbook opens on (the one SelectSheet chose) stays an existing, visible sheet
// through sheet inserts, deletes and selections: it follows its sheet when an earlier sheet comes
// or goes, moves to a visible sheet when it goes itself, and a hidden sheet is never selected, so
// the workbook always saves and reopens on the sheet the user had.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xlstest;

TEST(SheetSelection, StaysOnAVisibleSheetThroughDeletesAndSelections)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
        const char* Selected; // the sheet the saved workbook opens on; empty: any visible one
    };
    const auto Hide = [](TXLSFile& F, Integer Sheet) {
        F.SetActiveSheet(Sheet);
        F.SetActiveSheetVisible(sv_Hidden);
    };
    const TCase Cases[] = {
        {"a sheet before the selected one deleted",
         [](TXLSFile& F) {
             F.SelectSheet(3);
             F.SetActiveSheet(1);
             F.DeleteSheet(1);
         },
         "Three"},
        {"the selected last sheet deleted",
         [](TXLSFile& F) {
             F.SelectSheet(3);
             F.SetActiveSheet(3);
             F.DeleteSheet(1);
         },
         ""},
        {"the selected sheet deleted, the one after it hidden",
         [&](TXLSFile& F) {
             Hide(F, 3);
             F.SelectSheet(2);
             F.SetActiveSheet(2);
             F.DeleteSheet(1);
         },
         "One"},
        {"a sheet inserted before the selected one",
         [](TXLSFile& F) {
             F.SelectSheet(2);
             F.InsertAndCopySheets(0, 1, 1);
         },
         "Two"},
        {"a copy of the first sheet inserted before the selected one",
         [](TXLSFile& F) {
             F.SelectSheet(3);
             F.InsertAndCopySheets(1, 2, 2);
         },
         "Three"},
        {"a hidden sheet selected",
         [&](TXLSFile& F) {
             Hide(F, 2);
             try {
                 F.SelectSheet(2); // refused, or the selection goes elsewhere
             } catch (const EExcelException&) {
             }
         },
         "One"},
    };
    const char* const Names[] = {"One", "Two", "Three"};
    for (const TCase& c : Cases) {
        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(3);
        for (Integer s = 1; s <= 3; ++s) {
            F.SetActiveSheet(s);
            F.SetActiveSheetName(UTF8Decode(Names[s - 1]));
        }
        F.SelectSheet(1);
        c.Edit(F);
        TMemoryStream M;
        const std::string Saved = MessageOf([&] { F.Save(false, "", nullptr, nullptr, &M); });
        if (Saved != "(no error)") {
            ADD_FAILURE() << c.Name << ": the save fails: " << Saved;
            continue;
        }
        M.Seek(0, soBeginning);
        TXLSFile G(nullptr);
        G.Connect();
        G.LoadFromStream(&M);
        const Integer Selected = G.SelectedSheet();
        if (Selected < 1 || Selected > G.SheetCount()) {
            ADD_FAILURE() << c.Name << ": opens on sheet " << Selected << " of " << G.SheetCount();
            continue;
        }
        G.SetActiveSheet(Selected);
        EXPECT_EQ(G.GetActiveSheetVisible(), sv_Visible) << c.Name << ": opens on a hidden sheet";
        if (*c.Selected)
            EXPECT_EQ(G.GetActiveSheetName(), UTF8Decode(c.Selected)) << c.Name;
    }
}
