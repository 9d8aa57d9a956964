// The type-ahead's sorted search against the plain one it replaces: the first item, in list
// order, whose caption (markup removed, trimmed, upper-cased) starts with the typed text.

#include "dropdowns/ItemSelector.h"
#include "dropdowns/PrefixIndex.h"

#include "RudUvud/support/Daehtmle.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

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

Integer LinearFirst(const std::vector<std::string>& Texts, const std::string& S)
{
    if (S.empty())
        return -1;
    for (std::size_t I = 0; I < Texts.size(); ++I)
        if (Texts[I].compare(0, S.size(), S) == 0)
            return Integer(I);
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

TEST(TypeAheadIndexTest, SortedSearchFindsWhatThePlainSearchFound)
{
    std::mt19937 Random(1234);
    for (int Round = 0; Round < 40; ++Round) {
        TSelectorItems Items(nullptr);
        const int Count = int(Random() % (Round < 20 ? 30 : 400));
        for (int I = 0; I < Count; ++I)
            Items.Add()->SetCaption(RandomCaption(Random));
        for (int Key = 0; Key < 60; ++Key) {
            // Now and then the items change between keys: the search follows them.
            switch (Random() % 12) {
            case 0:
                if (Items.Count() > 0)
                    Items.Items(Integer(Random() % unsigned(Items.Count())))
                        ->SetCaption(RandomCaption(Random));
                break;
            case 1:
                Items.Add()->SetCaption(RandomCaption(Random));
                break;
            case 2:
                if (Items.Count() > 0)
                    Items.Delete(Integer(Random() % unsigned(Items.Count())));
                break;
            case 3:
                if (Items.Count() > 1) {
                    // Moved inside an update, which tells nothing until its end.
                    Items.BeginUpdate();
                    Items.Items(0)->SetIndex(Items.Count() - 1);
                    EXPECT_EQ(Items.FirstWithFoldedPrefix("A"), LinearFirst(&Items, "A"));
                    Items.EndUpdate();
                }
                break;
            case 4:
                Items.Insert(Integer(Random() % unsigned(Items.Count() + 1)))
                    ->SetCaption(RandomCaption(Random));
                break;
            default:
                break;
            }
            const AnsiString S = RandomTyped(Random);
            // The typed text grows key by key, as in a burst of keys.
            for (std::size_t Length = 1; Length <= S.size(); ++Length)
                ASSERT_EQ(Items.FirstWithFoldedPrefix(S.substr(0, Length)),
                          LinearFirst(&Items, S.substr(0, Length)))
                    << "round " << Round << ", typed \"" << S.substr(0, Length) << "\"";
        }
        EXPECT_EQ(Items.FirstWithFoldedPrefix(""), -1);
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
        DadOrorUdur::TPrefixIndex Index;
        Index.Build(Integer(Texts.size()),
                    [&Texts](Integer I) { return std::string_view(Texts[std::size_t(I)]); });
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

// A key compares the typed text with a number of captions that grows with the logarithm of the
// list's length: two binary searches. The plain search compared it with every caption up to
// the first match, all of them for a caption at the end or for none.
TEST(TypeAheadIndexTest, AKeyComparesFewCaptionsWhateverTheLength)
{
    for (const Integer Count : {1000, 200000}) {
        TSelectorItems Items(nullptr);
        Items.BeginUpdate();
        for (Integer I = 0; I < Count; ++I)
            Items.Add()->SetCaption(I == Count - 1 ? AnsiString("Zebra") : "Item " + IntToStr(I));
        Items.EndUpdate();
        EXPECT_EQ(Items.FirstWithFoldedPrefix("I"), 0); // the first search sorts
        const Integer Bound = 2 * (Integer(std::ceil(std::log2(double(Count)))) + 2);
        for (const char* Typed : {"Z", "ZEBRA", "ITEM 999", "Q", "ITEM 1"}) {
            const Int64 Before = Items.LookupComparisons();
            const Integer Found = Items.FirstWithFoldedPrefix(Typed);
            EXPECT_EQ(Found, LinearFirst(&Items, Typed)) << Typed;
            EXPECT_LE(Items.LookupComparisons() - Before, Bound) << Count << " items, typed " << Typed;
        }
    }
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

} // namespace
