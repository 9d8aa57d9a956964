// The pickers' item collections inside an update (BeginUpdate to EndUpdate): their items' setters
// tell nothing while it lasts and the collection tells its change once at its end, and what a
// picker shows after it is what the same changes told one by one showed.

#include "dropdowns/ColorPicker.h"
#include "dropdowns/DropDownAppearance.h"
#include "dropdowns/RozUvodudIvavAvuv.h"
#include "dropdowns/VadColGrid.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"
#include "dropdowns/ZerUdiraZiruziZidaZore.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/Harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One collection and a way to change every property of an item whose setter tells the
// collection (Variant gives each call other values).
struct TCollectionCase {
    const char* Name;
    std::function<TCollection*(TNotifyEvent)> Make;
    std::function<void(TCollectionItem*, Integer Variant)> SetAll;
};

template <class TItems, class TItem> std::function<TCollection*(TNotifyEvent)> Maker()
{
    return [](TNotifyEvent OnChange) {
        auto* Items = new TItems(nullptr);
        Items->OnChange = std::move(OnChange);
        return Items;
    };
}

// Changes made item by item inside an update tell the collection's change event nothing until
// its end, which tells it once; outside an update each change tells it.
TEST(UpdateBracketTest, ChangesInsideAnUpdateAreToldOnceAtItsEnd)
{
    const TCollectionCase Cases[] = {
        {"colour items", Maker<TColorItems, TColorItem>(),
         [](TCollectionItem* I, Integer V) {
             auto* Item = static_cast<TColorItem*>(I);
             Item->SetCaption("Colour " + IntToStr(V));
             Item->SetColor(TColor(V * 37 + 1));
             Item->SetHint("Hint " + IntToStr(V));
         }},
        {"gallery boxes", Maker<TColorBoxItems, TColorBoxItem>(),
         [](TCollectionItem* I, Integer V) { static_cast<TColorBoxItem*>(I)->SetColor(TColor(V * 37 + 1)); }},
        {"image items", Maker<TImageItems, TImageItem>(),
         [](TCollectionItem* I, Integer V) {
             auto* Item = static_cast<TImageItem*>(I);
             Item->SetCaption("Image " + IntToStr(V));
             Item->SetImageIndex(V % 7);
             Item->SetHint("Hint " + IntToStr(V));
         }},
        {"detail items", Maker<TDetailItems, TDetailItem>(),
         [](TCollectionItem* I, Integer V) {
             auto* Item = static_cast<TDetailItem*>(I);
             Item->SetCaption("Detail " + IntToStr(V));
             Item->SetImageIndex(V % 7);
         }},
        {"lookup rows", Maker<TDropDownItems, TDropDownItem>(),
         [](TCollectionItem* I, Integer V) {
             auto* Item = static_cast<TDropDownItem*>(I);
             Item->SetImageIndex(V % 7);
             Item->Text()->Add("Row " + IntToStr(V));
         }},
        {"header buttons", Maker<THeaderButtons, THeaderButton>(),
         [](TCollectionItem* I, Integer V) {
             auto* Item = static_cast<THeaderButton*>(I);
             Item->SetCaption("Button " + IntToStr(V));
             Item->SetEnabled(V % 2 == 0);
             Item->SetWidth(V + 1);
         }},
        {"footer buttons", Maker<TFooterButtons, TFooterButton>(),
         [](TCollectionItem* I, Integer V) {
             auto* Item = static_cast<TFooterButton*>(I);
             Item->SetCaption("Button " + IntToStr(V));
             Item->SetEnabled(V % 2 == 0);
             Item->SetWidth(V + 1);
         }},
    };
    constexpr Integer Count = 200;
    for (const TCollectionCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Int64 Told = 0;
        std::unique_ptr<TCollection> Items(Case.Make([&Told](TObject*) { ++Told; }));
        for (Integer I = 0; I < Count; ++I)
            Items->Add();
        // Outside an update every setter tells.
        Told = 0;
        Case.SetAll(Items->Items(0), 1);
        EXPECT_GE(Told, 1);

        Told = 0;
        Items->BeginUpdate();
        for (Integer I = 0; I < Count; ++I)
            Case.SetAll(Items->Items(I), I + 2);
        // Nested updates end at the outer one.
        Items->BeginUpdate();
        Case.SetAll(Items->Add(), 5000);
        Items->EndUpdate();
        EXPECT_EQ(Told, 0);
        Items->EndUpdate();
        EXPECT_EQ(Told, 1);
    }
}

// A picker, its items and the changes made to them.
struct TPickerCase {
    const char* Name;
    std::function<TDizEveverAvivIzar*(TForm*)> Make;
    std::function<TCollection*(TDizEveverAvivIzar*)> Items;
    std::function<void(TDizEveverAvivIzar*, Integer Index, const AnsiString& Caption, Integer Value)> Set;
    std::function<TVadCustomItemSelector*(TDizEveverAvivIzar*)> List;
};

// What a picker's list shows: each item's caption, colour, image and hint, and the type-ahead's
// answer to every key typed.
struct TShown {
    std::vector<std::string> Rows;
    std::vector<Integer> Found;
    bool operator==(const TShown&) const = default;
};

const char* const Typed[] = {"ITEM 1", "ITEM 12", "ITEM 299", "ZULU", "ZULU 5",
                             "OMEGA",  "MOVED",   "ITEM 0",   "X"};

TShown Shown(TVadCustomItemSelector* List)
{
    TShown S;
    TSelectorSource* Source = List->Source();
    for (Integer I = 0; I < Source->Count(); ++I)
        S.Rows.push_back(Source->Caption(I) + "|" + IntToStr(Integer(Source->Color(I))) + "|" +
                         IntToStr(Source->ImageIndex(I)) + "|" + Source->Hint(I));
    for (const char* T : Typed)
        S.Found.push_back(Source->FirstWithFoldedPrefix(T));
    return S;
}

// The type-ahead's answer from the captions themselves: the first whose capitals start with T.
std::vector<Integer> FoundInListOrder(const TShown& S)
{
    std::vector<Integer> Found;
    for (const char* T : Typed) {
        Integer At = -1;
        for (std::size_t I = 0; I < S.Rows.size() && At < 0; ++I) {
            const std::string Caption = AnsiUpperCase(S.Rows[I].substr(0, S.Rows[I].find('|')));
            if (Caption.compare(0, std::string(T).size(), T) == 0)
                At = Integer(I);
        }
        Found.push_back(At);
    }
    return Found;
}

// The same changes, told one by one and inside an update, with the popup open: after the update
// the list shows what it showed after the changes one by one, and its type-ahead finds the same
// items (the first in list order whose caption starts with the typed text). The popup paints
// while the update lasts too.
TEST(UpdateBracketTest, AnUpdateEndsWhereTheSameChangesOneByOneEnded)
{
    const TPickerCase Cases[] = {
        {"colour list",
         [](TForm* Form) {
             auto* C = New<TZerUdiraZiruziZidaZore>(Form);
             C->SetColorSelectionStyle(csList);
             C->Colors()->Clear();
             return C;
         },
         [](TDizEveverAvivIzar* P) { return static_cast<TZerUdiraZiruziZidaZore*>(P)->Colors(); },
         [](TDizEveverAvivIzar* P, Integer I, const AnsiString& Caption, Integer Value) {
             TColorItem* Item = static_cast<TZerUdiraZiruziZidaZore*>(P)->Colors()->Items(I);
             Item->SetCaption(Caption);
             Item->SetColor(TColor(Value * 37 + 1));
             Item->SetHint("h" + IntToStr(Value));
         },
         [](TDizEveverAvivIzar* P) { return static_cast<TZerUdiraZiruziZidaZore*>(P)->ItemList(); }},
        {"image", [](TForm* Form) { return New<TVarAzadeViveriVuveDove>(Form); },
         [](TDizEveverAvivIzar* P) { return static_cast<TVarAzadeViveriVuveDove*>(P)->Items(); },
         [](TDizEveverAvivIzar* P, Integer I, const AnsiString& Caption, Integer Value) {
             TImageItem* Item = static_cast<TVarAzadeViveriVuveDove*>(P)->Items()->Items(I);
             Item->SetCaption(Caption);
             Item->SetImageIndex(Value % 5);
             Item->SetHint("h" + IntToStr(Value));
         },
         [](TDizEveverAvivIzar* P) { return static_cast<TVarAzadeViveriVuveDove*>(P)->ItemList(); }},
        {"detail", [](TForm* Form) { return New<TRozUvodudIvavAvuv>(Form); },
         [](TDizEveverAvivIzar* P) { return static_cast<TRozUvodudIvavAvuv*>(P)->Items(); },
         [](TDizEveverAvivIzar* P, Integer I, const AnsiString& Caption, Integer Value) {
             TDetailItem* Item = static_cast<TRozUvodudIvavAvuv*>(P)->Items()->Items(I);
             Item->SetCaption(Caption);
             Item->SetImageIndex(Value % 5);
         },
         [](TDizEveverAvivIzar* P) { return static_cast<TRozUvodudIvavAvuv*>(P)->Selector(); }},
    };
    uitest::Start();
    for (const TPickerCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TShown After[2];
        for (const bool Update : {false, true}) {
            SCOPED_TRACE(Update ? "inside an update" : "one by one");
            TForm* Form = New<TForm>(Application);
            Form->SetBounds(100, 100, 400, 300);
            Form->Show();
            TDizEveverAvivIzar* P = Case.Make(Form);
            P->SetParent(Form);
            P->SetBounds(20, 20, 200, 24);
            uitest::PumpUntilIdle();
            P->SetFocus();
            uitest::AdvanceTime(300);
            TCollection* Items = Case.Items(P);
            // A list typed into once, so that its search is sorted before the changes.
            for (Integer I = 0; I < 100; ++I) {
                Items->Add();
                Case.Set(P, I, "Item " + IntToStr(I), I);
            }
            uitest::PressKey(VK_F4);
            ASSERT_TRUE(P->DroppedDown());
            TVadCustomItemSelector* List = Case.List(P);
            ASSERT_NE(List, nullptr);
            EXPECT_EQ(List->Source()->FirstWithFoldedPrefix("ITEM 5"), 5);

            if (Update)
                Items->BeginUpdate();
            // Items added at the end, their captions set after; one before the last renamed,
            // one moved, one removed; more added; the last renamed; a colour changed.
            for (Integer I = 100; I < 300; ++I) {
                Items->Add();
                Case.Set(P, I, "Item " + IntToStr(I), I);
            }
            Case.Set(P, 5, "Zulu 5", 5);
            uitest::PumpUntilIdle();
            Items->Items(0)->SetIndex(150);
            Case.Set(P, 150, "Moved", 0);
            delete Items->Items(12);
            uitest::PumpUntilIdle();
            for (Integer I = 0; I < 50; ++I) {
                Items->Add();
                Case.Set(P, Items->Count() - 1, "Zulu " + IntToStr(1000 + I), 1000 + I);
            }
            Case.Set(P, Items->Count() - 1, "Omega", 77);
            Case.Set(P, 7, "Item 7", 4242);
            if (Update)
                Items->EndUpdate();
            uitest::PumpUntilIdle();
            ASSERT_TRUE(P->DroppedDown());
            After[Update] = Shown(List);
            EXPECT_EQ(After[Update].Rows.size(), std::size_t(Items->Count()));
            EXPECT_EQ(After[Update].Found, FoundInListOrder(After[Update]));
            uitest::PressKey(VK_ESCAPE);
            Form->Free();
            uitest::PumpUntilIdle();
        }
        EXPECT_TRUE(After[0] == After[1]);
        ASSERT_EQ(After[0].Rows.size(), After[1].Rows.size());
        for (std::size_t I = 0; I < After[0].Rows.size(); ++I)
            EXPECT_EQ(After[0].Rows[I], After[1].Rows[I]) << I;
    }
}

} // namespace
