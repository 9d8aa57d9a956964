// The type-ahead's sorted search against the plain one it replaces: the first item, in list
// order, whose caption (markup removed, trimmed, upper-cased) starts with the typed text.

#include "dropdowns/ColorPicker.h"
#include "dropdowns/ItemSelector.h"
#include "dropdowns/PrefixIndex.h"
#include "dropdowns/RozUvodudIvavAvuv.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"

#include "RudUvud/support/Daehtmle.h"
#include "dropdowns/tests/FormFixture.h"
#include "dropdowns/tests/LinearFirst.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using ::LinearFirst; // on folded texts, beside the one on a selector's items below

// The search as it was: every caption folded the general way, looked at in list order.
Integer LinearFirst(TSelectorItems* Items, const AnsiString& S)
{
    if (S.empty())
        return -1;
    for (Integer I = 0; I < Items->Count(); ++I)
        if (AnsiUpperCase(Trim(HTMLStrip(Items->Items(I)->Caption()))).compare(0, S.size(), S) == 0)
            return I;
    return -1;
}

// Pieces captions are made of: case, markup, blanks at either end, accents composed (U+00E9)
// and decomposed (e + U+0301), a letter that upper-cases to two (U+00DF), digits, invalid UTF-8.
const std::vector<std::string> Pieces = {
    "a",  "A",  "b", "e",   "\xC3\xA9", "e\xCC\x81", "E\xCC\x81", "\xC3\x9F",
    "ss", "S",  " ", "<b>", "</b>",     "<br>",      "&lt;",      "1",
    "9",  "\t", "z", "Z",   "<i>x</i>", "\xFF\xFE",  "\xC3",      "\xE2\x82\xAC"};

std::string RandomCaption(std::mt19937& Random)
{
    std::string C;
    const int Count = int(Random() % 6);
    for (int I = 0; I < Count; ++I)
        C += Pieces[Random() % Pieces.size()];
    return C;
}

// Texts typed (the type-ahead's keys: capitals, digits, space) and texts callers may pass.
std::string RandomTyped(std::mt19937& Random)
{
    static const std::vector<std::string> Keys = {"A", "B", "E",        "S",         "Z",  "1",   "9",
                                                  " ", "X", "\xC3\x89", "E\xCC\x81", "SS", "\xC3"};
    std::string S;
    const int Count = 1 + int(Random() % 4);
    for (int I = 0; I < Count; ++I)
        S += Keys[Random() % Keys.size()];
    return S;
}

// A caption folded the general way.
std::string Folded(const AnsiString& Caption)
{
    return AnsiUpperCase(Trim(HTMLStrip(Caption)));
}

TEST(TypeAheadIndexTest, SortedSearchFindsWhatThePlainSearchFound)
{
    std::mt19937 Random(1234);
    for (int Round = 0; Round < 40; ++Round) {
        TSelectorItems Items(nullptr);
        // The captions folded, beside the items: the plain search looks through these.
        std::vector<std::string> Model;
        auto Append = [&Items, &Model, &Random] {
            const AnsiString C = RandomCaption(Random);
            Items.Add()->SetCaption(C);
            Model.push_back(Folded(C));
        };
        auto Check = [&Items, &Model, Round](const std::string& S) {
            ASSERT_EQ(Items.FirstWithFoldedPrefix(S), LinearFirst(Model, S))
                << "round " << Round << ", typed \"" << S << "\", " << Items.Count() << " items";
        };
        const int Count = int(Random() % (Round < 20 ? 30 : 400));
        for (int I = 0; I < Count; ++I)
            Append();
        for (int Key = 0; Key < 60; ++Key) {
            // Now and then the items change between keys: the search follows them.
            switch (Random() % 16) {
            case 0:
                if (Items.Count() > 0) {
                    const Integer I = Integer(Random() % unsigned(Items.Count()));
                    Items.Items(I)->SetCaption(RandomCaption(Random));
                    Model[std::size_t(I)] = Folded(Items.Items(I)->Caption());
                }
                break;
            case 1:
                Append();
                break;
            case 2:
                if (Items.Count() > 0) {
                    const Integer I = Integer(Random() % unsigned(Items.Count()));
                    Items.Delete(I);
                    Model.erase(Model.begin() + I);
                }
                break;
            case 3:
                if (Items.Count() > 1) {
                    // Moved inside an update, which tells nothing until its end.
                    Items.BeginUpdate();
                    Items.Items(0)->SetIndex(Items.Count() - 1);
                    std::rotate(Model.begin(), Model.begin() + 1, Model.end());
                    Check("A");
                    Items.EndUpdate();
                }
                break;
            case 4: {
                const Integer I = Integer(Random() % unsigned(Items.Count() + 1));
                const AnsiString C = RandomCaption(Random);
                Items.Insert(I)->SetCaption(C);
                Model.insert(Model.begin() + I, Folded(C));
                break;
            }
            case 5:
            case 6: {
                // Many added, inside an update or not, with keys among them (some while the
                // last item has no caption yet, or after the last one was removed again).
                const bool Update = Random() % 2;
                if (Update)
                    Items.BeginUpdate();
                const int Added = int(Random() % 1500);
                for (int I = 0; I < Added; ++I) {
                    if (Random() % 50 == 0) {
                        Items.Add();
                        Model.push_back(std::string());
                        Check(RandomTyped(Random));
                        const AnsiString C = RandomCaption(Random);
                        Items.Items(Items.Count() - 1)->SetCaption(C);
                        Model.back() = Folded(C);
                    } else {
                        Append();
                    }
                    if (Random() % 100 == 0) {
                        Items.Delete(Items.Count() - 1);
                        Model.pop_back();
                    }
                    if (Random() % 40 == 0)
                        Check(RandomTyped(Random));
                }
                if (Update)
                    Items.EndUpdate();
                break;
            }
            case 7:
                if (Random() % 4 == 0) {
                    Items.Clear();
                    Model.clear();
                }
                break;
            default:
                break;
            }
            const AnsiString S = RandomTyped(Random);
            // The typed text grows key by key, as in a burst of keys.
            for (std::size_t Length = 1; Length <= S.size(); ++Length)
                Check(S.substr(0, Length));
        }
        EXPECT_EQ(Items.FirstWithFoldedPrefix(""), -1);
        // The model follows the items.
        ASSERT_EQ(Items.Count(), Integer(Model.size()));
        for (Integer I = 0; I < Items.Count(); ++I)
            ASSERT_EQ(Folded(Items.Items(I)->Caption()), Model[std::size_t(I)]);
    }
}

// The index alone on texts of any bytes (zeros among them) sharing long starts, so that sorting
// goes many 8-byte steps deep, in lists long enough to be sorted by digits.
TEST(TypeAheadIndexTest, IndexOfAnyBytesMatchesTheLinearAnswer)
{
    std::mt19937 Random(99);
    const std::string Alphabet("AB\0\xC3\xFF", 5);
    for (int Round = 0; Round < 30; ++Round) {
        std::vector<std::string> Texts(Random() % 3000);
        const std::string Common(Random() % 20, 'A');
        for (std::string& T : Texts) {
            T = Random() % 2 ? Common : std::string();
            const int Length = int(Random() % 20);
            for (int I = 0; I < Length; ++I)
                T += Alphabet[Random() % Alphabet.size()];
        }
        // Sorted at once, or some sorted and the rest added one by one (sorted in as they come
        // to an eighth of the rest).
        DadOrorUdur::TPrefixIndex Index;
        const std::size_t Built = Round % 2 ? Texts.size() : Random() % (Texts.size() + 1);
        Index.Build(Integer(Built), [&Texts](Integer I) { return std::string_view(Texts[std::size_t(I)]); });
        for (std::size_t I = Built; I < Texts.size(); ++I)
            Index.Append(Texts[I]);
        for (int Key = 0; Key < 300; ++Key) {
            // A start of one of the texts (or a little past it), or random bytes.
            std::string S;
            if (!Texts.empty() && Random() % 2) {
                const std::string& T = Texts[Random() % Texts.size()];
                S = T.substr(0, Random() % (T.size() + 2));
                if (Random() % 4 == 0)
                    S += Alphabet[Random() % Alphabet.size()];
            } else {
                const int Length = int(Random() % 30);
                for (int I = 0; I < Length; ++I)
                    S += Alphabet[Random() % Alphabet.size()];
            }
            ASSERT_EQ(Index.FirstWithPrefix(S), LinearFirst(Texts, S)) << "round " << Round;
        }
    }
}

// A key compares the typed text with a number of sorted captions that grows with the logarithm
// of the list's length (two binary searches in each of the three sorted parts), and with no
// caption one by one. The plain search compared it with every caption up to the first match, all
// of them for a caption at the end or for none.
TEST(TypeAheadIndexTest, AKeyComparesFewCaptionsWhateverTheLength)
{
    for (const Integer Count : {1000, 200000}) {
        TSelectorItems Items(nullptr);
        Items.BeginUpdate();
        for (Integer I = 0; I < Count; ++I)
            Items.Add()->SetCaption(I == Count - 1 ? AnsiString("Zebra") : "Item " + IntToStr(I));
        Items.EndUpdate();
        const Integer Bound = 6 * (Integer(std::ceil(std::log2(double(Count)))) + 2);
        for (const char* Typed : {"I", "Z", "ZEBRA", "ITEM 999", "Q", "ITEM 1"}) {
            const Int64 Before = Items.LookupComparisons();
            const Integer Found = Items.FirstWithFoldedPrefix(Typed);
            EXPECT_EQ(Found, LinearFirst(&Items, Typed)) << Typed;
            EXPECT_LE(Items.LookupComparisons() - Before, Bound) << Count << " items, typed " << Typed;
        }
    }
}

// The first key after a list is filled sorts little and folds nothing: the captions were folded
// and sorted as they were added, a little at a time, and the key sorts only those added since
// the last sort with the recent sorted part (fewer than a 64th of the list). So does a key after
// more items were added to a list searched already, and after a list was emptied and filled
// again. (A key that sorted the whole list placed every caption.)
TEST(TypeAheadIndexTest, TheFirstKeyAfterFillingSortsNothing)
{
    constexpr Integer Count = 100000;
    TSelectorItems Items(nullptr);
    auto Fill = [&Items](Integer From, Integer To, bool Update) {
        if (Update)
            Items.BeginUpdate();
        for (Integer I = From; I < To; ++I)
            Items.Add()->SetCaption(I == To - 1 ? AnsiString("<b>Zebra</b> ") + IntToStr(I)
                                                : "Item " + IntToStr(I));
        if (Update)
            Items.EndUpdate();
    };
    auto FirstKey = [&Items](const char* Typed, Integer Expected) {
        const Int64 Placed = Items.LookupPlaced(), Compared = Items.LookupComparisons();
        EXPECT_EQ(Items.FirstWithFoldedPrefix(Typed), Expected) << Typed;
        EXPECT_LT(Items.LookupPlaced() - Placed, std::max<Integer>(1024, Items.Count() / 64)) << Typed;
        EXPECT_LE(Items.LookupComparisons() - Compared, 6 * (20 + 2)) << Typed;
    };
    Fill(0, Count, true);
    FirstKey("ZEBRA", Count - 1);
    Fill(Count, 2 * Count, false);
    FirstKey("ZEBRA 1999", 2 * Count - 1);
    FirstKey("ITEM 123456", 123456);
    Items.Clear();
    Fill(0, Count, true);
    FirstKey("ITEM 99998", Count - 2);
    // Adding a caption costs a constant amortised: each sort places a sorted part again with an
    // eighth of it added, some 9 placings a caption in each of the two parts it goes through.
    EXPECT_LE(Items.LookupPlaced(), 20 * 3 * Count);
}

// Through the selector: a match selects, the first in list order wins among equal captions, a
// disabled first match is found but not selected, and a caption changed is searched as it is.
TEST(TypeAheadIndexTest, SelectorSelectsTheFirstMatchInListOrder)
{
    uitest::Start();
    TForm* Form = New<TForm>(Application);
    auto* Sel = New<TVadCustomItemSelector>(Form);
    Sel->SetParent(Form);
    for (const char* C : {"beta", "Alpha", " <b>alpha</b> two", "ALPHA", "Gamma"})
        Sel->Items()->Add()->SetCaption(C);
    EXPECT_TRUE(Sel->LookupItem("ALPHA"));
    EXPECT_EQ(Sel->ItemIndex(), 1);
    EXPECT_TRUE(Sel->LookupItem("ALPHA "));
    EXPECT_EQ(Sel->ItemIndex(), 2);
    Sel->Items()->Items(1)->SetEnabledItem(false);
    Sel->SetItemIndex(0);
    EXPECT_TRUE(Sel->LookupItem("AL"));
    EXPECT_EQ(Sel->ItemIndex(), 0);
    Sel->Items()->Items(1)->SetCaption("delta");
    EXPECT_TRUE(Sel->LookupItem("AL"));
    EXPECT_EQ(Sel->ItemIndex(), 2);
    Sel->Items()->Items(4)->SetIndex(0);
    EXPECT_TRUE(Sel->LookupItem("G"));
    EXPECT_EQ(Sel->ItemIndex(), 0);
    EXPECT_FALSE(Sel->LookupItem("Q"));
    EXPECT_EQ(Sel->ItemIndex(), 0);
    Form->Free();
}

// A picker's popup reads the picker's items through a source, and its type-ahead searches them
// there: the same answers as the plain search while the picker's items are changed between keys
// in every way (each change told by the items), and, once sorted, a few comparisons a key.
class PickerTypeAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        Form = New<TForm>(Application);
        Form->SetBounds(100, 100, 400, 300);
        Form->Show();
        P = droptest::Place<TVarAzadeViveriVuveDove>(Form, 20, 20, 200, 24);
        uitest::PumpUntilIdle();
        P->SetFocus();
        uitest::AdvanceTime(300);
        uitest::PressKey(VK_F4);
        ASSERT_TRUE(P->DroppedDown());
        Source = P->ItemList()->Source();
        ASSERT_NE(Source, nullptr);
    }
    void TearDown() override { Form->Free(); }

    TForm* Form = nullptr;
    TVarAzadeViveriVuveDove* P = nullptr;
    TSelectorSource* Source = nullptr;
};

TEST_F(PickerTypeAheadTest, SortedSearchFindsWhatThePlainSearchFound)
{
    std::mt19937 Random(4321);
    TImageItems* Items = P->Items();
    std::vector<std::string> Model;
    auto Check = [this, &Model](const std::string& S) {
        ASSERT_EQ(Source->FirstWithFoldedPrefix(S), LinearFirst(Model, S))
            << "typed \"" << S << "\", " << Model.size() << " items";
    };
    for (int Key = 0; Key < 400; ++Key) {
        switch (Random() % 8) {
        case 0:
            if (!Model.empty()) {
                const Integer I = Integer(Random() % Model.size());
                Items->Items(I)->SetCaption(RandomCaption(Random));
                Model[std::size_t(I)] = Folded(Items->Items(I)->Caption());
            }
            break;
        case 1:
        case 2: {
            // Some added at the end, inside an update or not.
            const bool Update = Random() % 2;
            if (Update)
                Items->BeginUpdate();
            for (int N = int(Random() % 300); N > 0; --N) {
                const AnsiString C = RandomCaption(Random);
                Items->Add()->SetCaption(C);
                Model.push_back(Folded(C));
            }
            if (Update)
                Items->EndUpdate();
            break;
        }
        case 3:
            if (!Model.empty()) {
                const Integer I = Integer(Random() % Model.size());
                Items->Delete(I);
                Model.erase(Model.begin() + I);
            }
            break;
        case 4:
            if (Model.size() > 1) {
                Items->Items(0)->SetIndex(Integer(Model.size()) - 1);
                std::rotate(Model.begin(), Model.begin() + 1, Model.end());
            }
            break;
        case 5: {
            const Integer I = Integer(Random() % (Model.size() + 1));
            const AnsiString C = RandomCaption(Random);
            Items->Insert(I)->SetCaption(C);
            Model.insert(Model.begin() + I, Folded(C));
            break;
        }
        case 6:
            if (Random() % 8 == 0) {
                Items->Clear();
                Model.clear();
            }
            break;
        default:
            break;
        }
        ASSERT_EQ(Source->Count(), Integer(Model.size()));
        const AnsiString S = RandomTyped(Random);
        for (std::size_t Length = 1; Length <= S.size(); ++Length)
            Check(S.substr(0, Length));
    }
    EXPECT_EQ(Source->FirstWithFoldedPrefix(""), -1);
}

// The plain search compared the typed text with every caption up to the first match: all of
// them for a caption at the end or for none. No caption is looked at one by one.
TEST_F(PickerTypeAheadTest, AKeyComparesFewCaptionsWhateverTheLength)
{
    for (const Integer Count : {1000, 200000}) {
        TImageItems* Items = P->Items();
        Items->BeginUpdate();
        Items->Clear();
        for (Integer I = 0; I < Count; ++I)
            Items->Add()->SetCaption(I == Count - 1 ? AnsiString("Zebra") : "Image " + IntToStr(I));
        Items->EndUpdate();
        EXPECT_EQ(Source->FirstWithFoldedPrefix("I"), 0);
        const Integer Bound = 6 * (Integer(std::ceil(std::log2(double(Count)))) + 2);
        for (const char* Typed : {"Z", "ZEBRA", "IMAGE 998", "Q", "IMAGE 1"}) {
            const Int64 Before = Source->LookupComparisons();
            const Integer Found = Source->FirstWithFoldedPrefix(Typed);
            EXPECT_EQ(Found, Typed[0] == 'Z'   ? Count - 1
                             : Typed[0] == 'Q' ? -1
                             : Typed[6] == '9' ? 998
                                               : 1)
                << Typed;
            EXPECT_LE(Source->LookupComparisons() - Before, Bound) << Count << " items, typed " << Typed;
        }
        // Keys typed in the popup take that path.
        uitest::AdvanceTime(600);
        uitest::TypeText("z");
        EXPECT_EQ(P->ItemList()->ItemIndex(), Count - 1);
    }
}

// Each picker's items are sorted as they are added at the end (their captions set after),
// inside an update or not, with the popup closed or open: the first key after filling sorts
// little (fewer than a 64th of the list), nor after more were added, nor after the list was
// emptied and filled again. (A key that sorted the whole list placed every caption.)
template <class TPicker, class TAdd, class TClear>
void FirstKeyAfterFillingSortsNothing(TAdd Add, TClear Clear, TSelectorSource* (*SourceOf)(TPicker*))
{
    constexpr Integer Count = 100000;
    uitest::Start();
    TForm* Form = New<TForm>(Application);
    Form->SetBounds(100, 100, 400, 300);
    Form->Show();
    auto* P = droptest::Place<TPicker>(Form, 20, 20, 200, 24);
    uitest::PumpUntilIdle();
    P->SetFocus();
    uitest::AdvanceTime(300);
    auto Open = [P] {
        uitest::AdvanceTime(300);
        uitest::PressKey(VK_F4);
        ASSERT_TRUE(P->DroppedDown());
    };
    auto Close = [P] {
        uitest::PressKey(VK_ESCAPE);
        ASSERT_FALSE(P->DroppedDown());
    };
    Open();
    TSelectorSource* Source = SourceOf(P);
    ASSERT_NE(Source, nullptr);
    Close();
    auto Fill = [&](Integer From, Integer To, bool Update) {
        for (Integer I = From; I < To; ++I)
            Add(P, I == To - 1 ? AnsiString("<b>Zebra</b> ") + IntToStr(I) : "Item " + IntToStr(I),
                Update && I == From, Update && I == To - 1);
    };
    auto FirstKey = [Source](const char* Typed, Integer Expected) {
        const Int64 Placed = Source->LookupPlaced(), Compared = Source->LookupComparisons();
        EXPECT_EQ(Source->FirstWithFoldedPrefix(Typed), Expected) << Typed;
        EXPECT_LT(Source->LookupPlaced() - Placed, std::max<Integer>(1024, Source->Count() / 64)) << Typed;
        EXPECT_LE(Source->LookupComparisons() - Compared, 6 * (20 + 2)) << Typed;
    };
    Fill(0, Count / 2, true);
    Fill(Count / 2, Count, false);
    Open();
    FirstKey("ZEBRA 9", Count - 1);
    FirstKey("ITEM 4", 4);
    Fill(Count, Count + 300, false);
    FirstKey("ZEBRA 1002", Count + 299);
    Close();
    Fill(Count + 300, 2 * Count, true);
    Open();
    FirstKey("ZEBRA 1999", 2 * Count - 1);
    FirstKey("ITEM 123456", 123456);
    Close();
    Clear(P);
    Fill(0, Count, true);
    Open();
    FirstKey("ITEM 99998", Count - 2);
    Form->Free();
}

TEST(PickerFillingTest, TheFirstKeyAfterFillingSortsNothing)
{
    FirstKeyAfterFillingSortsNothing<TVarAzadeViveriVuveDove>(
        [](TVarAzadeViveriVuveDove* P, const AnsiString& C, bool Begin, bool End) {
            if (Begin)
                P->Items()->BeginUpdate();
            P->Items()->Add()->SetCaption(C);
            if (End)
                P->Items()->EndUpdate();
        },
        [](TVarAzadeViveriVuveDove* P) { P->Items()->Clear(); },
        +[](TVarAzadeViveriVuveDove* P) { return P->ItemList()->Source(); });
    FirstKeyAfterFillingSortsNothing<TRozUvodudIvavAvuv>(
        [](TRozUvodudIvavAvuv* P, const AnsiString& C, bool Begin, bool End) {
            if (Begin)
                P->Items()->BeginUpdate();
            P->Items()->Add()->SetCaption(C);
            if (End)
                P->Items()->EndUpdate();
        },
        [](TRozUvodudIvavAvuv* P) { P->Items()->Clear(); },
        +[](TRozUvodudIvavAvuv* P) { return P->Selector()->Source(); });
    FirstKeyAfterFillingSortsNothing<TZerUdiraZiruziZidaZore>(
        [](TZerUdiraZiruziZidaZore* P, const AnsiString& C, bool Begin, bool End) {
            if (Begin)
                P->Colors()->BeginUpdate();
            P->Colors()->Add()->SetCaption(C);
            if (End)
                P->Colors()->EndUpdate();
        },
        [](TZerUdiraZiruziZidaZore* P) { P->Colors()->Clear(); },
        +[](TZerUdiraZiruziZidaZore* P) { return P->ItemList()->Source(); });
}

// Any source searches its folded captions sorted: after the first key, a key reads no caption
// (the plain search read every one up to the first match) and compares the typed text with a
// few.
class TCountingSource final : public TSelectorSource {
public:
    Integer Count() const override { return Integer(Captions.size()); }
    const AnsiString& Caption(Integer Index) const override { return Captions[std::size_t(Index)]; }
    const AnsiString& FoldedCaption(Integer Index) const override
    {
        ++Reads;
        return TSelectorSource::FoldedCaption(Index);
    }
    std::vector<AnsiString> Captions;
    mutable Int64 Reads = 0;
};

TEST(TypeAheadIndexTest, ASourcesKeyReadsNoCaptionOnceSorted)
{
    constexpr Integer Count = 200000;
    TCountingSource Source;
    for (Integer I = 0; I < Count; ++I)
        Source.Captions.push_back(I == Count - 1 ? AnsiString("Zebra") : "Item " + IntToStr(I));
    EXPECT_EQ(Source.FirstWithFoldedPrefix("ITEM"), 0);
    const Integer Bound = 2 * (Integer(std::ceil(std::log2(double(Count)))) + 2);
    for (const char* Typed : {"Z", "ZEBRA", "Q", "ITEM 1999"}) {
        const Int64 Reads = Source.Reads, Compared = Source.LookupComparisons();
        EXPECT_EQ(Source.FirstWithFoldedPrefix(Typed), Typed[0] == 'Z'   ? Count - 1
                                                       : Typed[0] == 'Q' ? -1
                                                                         : 1999);
        EXPECT_EQ(Source.Reads - Reads, 0) << Typed;
        EXPECT_LE(Source.LookupComparisons() - Compared, Bound) << Typed;
    }
    // A change told is searched as it is.
    Source.Captions[5] = "<b>Aardvark</b>";
    Source.Changed();
    EXPECT_EQ(Source.FirstWithFoldedPrefix("AARD"), 5);
}

} // namespace
