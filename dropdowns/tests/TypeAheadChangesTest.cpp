// The type-ahead's sorted search while the items change in every way between keys: the index
// alone, the selector's own items and each picker's items, against the plain search (the first
// item, in list order, whose folded caption starts with the typed text). Each key compares the
// typed text with a number of captions that grows with the logarithm of the count, and the first
// key after an item is removed, renamed or moved sorts little.
//
// TYPEAHEAD_MODEL_STEPS sets the steps of each random run (more for a longer run).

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
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace TypeAheadModel {

int Steps(int Default)
{
    const char* S = std::getenv("TYPEAHEAD_MODEL_STEPS");
    return S && std::atoi(S) > 0 ? std::atoi(S) : Default;
}

// Two binary searches in each of the three sorted parts (which hold at most as many removed
// entries as live ones).
Int64 KeyBound(std::size_t Count)
{
    return 6 * (Int64(std::ceil(std::log2(double(std::max<std::size_t>(Count, 2))))) + 2);
}

// Short texts of few letters: prefixes match often and equal texts are many.
std::string RandomText(std::mt19937& Random)
{
    static const char* const Pieces[] = {"A", "B", "C", "AB", "\xC3\x89", "ABCDEFGHIJKLMNOPQR"};
    std::string T;
    for (int N = int(Random() % 5); N > 0; --N)
        T += Pieces[Random() % 6];
    return T;
}

std::string RandomPrefix(std::mt19937& Random)
{
    static const char* const Keys[] = {"A", "B", "C", "\xC3\x89", "ABCDEFGHIJKLMNOPQ"};
    std::string S;
    for (int N = 1 + int(Random() % 3); N > 0; --N)
        S += Keys[Random() % 5];
    return S;
}

// Captions with markup, blanks at either end and small letters, folded as the type-ahead folds.
AnsiString RandomCaption(std::mt19937& Random)
{
    static const char* const Pieces[] = {
        "a", "B", "c", "ab", " ", "<b>", "</b>", "\xC3\xA9", "abcdefghijklmnopqr"};
    AnsiString C;
    for (int N = int(Random() % 5); N > 0; --N)
        C += Pieces[Random() % 9];
    return C;
}

std::string Folded(const AnsiString& Caption)
{
    return AnsiUpperCase(Trim(HTMLStrip(Caption)));
}

// Inside one update: the items sorted by caption, each moved to its place in turn (and Model
// with them), or many captions changed at once.
template <class TItems>
void SortOrRecaptionMany(TItems& Items, std::vector<std::string>& Model, std::mt19937& Random)
{
    const std::size_t N = Model.size();
    if (Random() % 2) {
        for (Integer I = 0; I < Integer(N); ++I) {
            Integer Least = I;
            for (Integer J = I + 1; J < Integer(N); ++J)
                if (Model[std::size_t(J)] < Model[std::size_t(Least)])
                    Least = J;
            if (Least != I) {
                Items.Items(Least)->SetIndex(I);
                const std::string Moved = Model[std::size_t(Least)];
                Model.erase(Model.begin() + Least);
                Model.insert(Model.begin() + I, Moved);
            }
        }
    } else {
        for (std::size_t I = 0; I < N; I += 1 + Random() % 3) {
            Items.Items(Integer(I))->SetCaption(RandomCaption(Random));
            Model[I] = Folded(Items.Items(Integer(I))->Caption());
        }
    }
}

// The index alone, with every change it takes, the texts of some told later (as a picker's source
// tells them once the changes of an update are all taken in).
TEST(TypeAheadModelTest, TheIndexFollowsEveryChange)
{
    for (const unsigned Seed : {1u, 2u, 3u}) {
        std::mt19937 Random(Seed);
        struct TSlot {
            std::string Text;
            bool Pending;
        };
        std::vector<TSlot> Model(1500);
        for (TSlot& S : Model)
            S = {RandomText(Random), false};
        auto Texts = [&Model] {
            std::vector<std::string> T;
            for (const TSlot& S : Model)
                T.push_back(S.Text);
            return T;
        };
        DadOrorUdur::TPrefixIndex Index;
        Index.Build(Integer(Model.size()),
                    [&Model](Integer I) { return std::string_view(Model[std::size_t(I)].Text); });
        auto Place = [&Random](std::size_t Count) { return Integer(Random() % (Count + 1)); };
        auto Some = [&Random](std::size_t Count) { return Integer(Random() % Count); };
        const int Count = Steps(6000);
        for (int Step = 0; Step < Count; ++Step) {
            const unsigned Op = Random() % 100;
            if (Op < 25) {
                const Integer At = Place(Model.size());
                Model.insert(Model.begin() + At, TSlot{RandomText(Random), false});
                Index.Insert(At, Model[std::size_t(At)].Text);
            } else if (Op < 35) {
                Model.push_back(TSlot{RandomText(Random), false});
                Index.Append(Model.back().Text);
            } else if (Op < 52 && !Model.empty()) {
                const Integer At = Some(Model.size());
                Model.erase(Model.begin() + At);
                Index.Remove(At);
            } else if (Op < 64 && !Model.empty()) {
                const Integer At = Some(Model.size());
                Model[std::size_t(At)].Text = RandomText(Random);
                Index.Replace(At, Model[std::size_t(At)].Text);
            } else if (Op < 76 && !Model.empty()) {
                const Integer From = Some(Model.size()), To = Some(Model.size());
                const TSlot Moved = Model[std::size_t(From)];
                Model.erase(Model.begin() + From);
                Model.insert(Model.begin() + To, Moved);
                Index.Move(From, To);
            } else if (Op < 86) {
                // Changes whose texts are told after all of them.
                for (int N = 1 + int(Random() % 8); N > 0; --N) {
                    const unsigned Kind = Random() % 4;
                    if (Kind == 0 || Model.empty()) {
                        const Integer At = Place(Model.size());
                        Model.insert(Model.begin() + At, TSlot{std::string(), true});
                        Index.InsertPending(At);
                    } else if (Kind == 1) {
                        const Integer At = Some(Model.size());
                        Model[std::size_t(At)].Pending = true;
                        Index.TouchPending(At);
                    } else if (Kind == 2) {
                        const Integer At = Some(Model.size());
                        Model.erase(Model.begin() + At);
                        Index.Remove(At);
                    } else {
                        const Integer From = Some(Model.size()), To = Some(Model.size());
                        const TSlot Moved = Model[std::size_t(From)];
                        Model.erase(Model.begin() + From);
                        Model.insert(Model.begin() + To, Moved);
                        Index.Move(From, To);
                    }
                }
                for (TSlot& S : Model)
                    if (S.Pending)
                        S = {RandomText(Random), false};
                Index.Resolve([&Model](Integer I) { return std::string_view(Model[std::size_t(I)].Text); });
            } else if (Op == 86) {
                // Sorted, or emptied: built again.
                if (Random() % 3 == 0)
                    Model.clear();
                else
                    std::stable_sort(Model.begin(), Model.end(),
                                     [](const TSlot& A, const TSlot& B) { return A.Text > B.Text; });
                Index.Build(Integer(Model.size()),
                            [&Model](Integer I) { return std::string_view(Model[std::size_t(I)].Text); });
            }
            ASSERT_EQ(Index.Count(), Integer(Model.size()));
            const std::vector<std::string> Now = Texts();
            for (int Key = 0; Key < 2; ++Key) {
                const std::string S = RandomPrefix(Random);
                const Int64 Before = Index.Comparisons();
                ASSERT_EQ(Index.FirstWithPrefix(S), LinearFirst(Now, S))
                    << "seed " << Seed << ", step " << Step << ", typed \"" << S << "\", " << Model.size()
                    << " texts";
                ASSERT_LE(Index.Comparisons() - Before, KeyBound(Model.size())) << "step " << Step;
            }
        }
    }
}

// The selector's own items, changed in every way (inside updates too, with keys among the
// changes), searched between.
TEST(TypeAheadModelTest, TheSelectorsItemsFollowEveryChange)
{
    for (const unsigned Seed : {11u, 12u, 13u}) {
        std::mt19937 Random(Seed);
        TSelectorItems Items(nullptr);
        std::vector<std::string> Model;
        auto Check = [&](const char* Where) {
            for (int Key = 0; Key < 2; ++Key) {
                const std::string S = RandomPrefix(Random);
                const Int64 Before = Items.LookupComparisons();
                ASSERT_EQ(Items.FirstWithFoldedPrefix(S), LinearFirst(Model, S))
                    << "seed " << Seed << ", " << Where << ", typed \"" << S << "\", " << Model.size()
                    << " items";
                ASSERT_LE(Items.LookupComparisons() - Before, KeyBound(Model.size()));
            }
        };
        auto Change = [&](bool InUpdate) {
            const unsigned Op = Random() % 100;
            const std::size_t N = Model.size();
            if (Op < 25) {
                const AnsiString C = RandomCaption(Random);
                Items.Add()->SetCaption(C);
                Model.push_back(Folded(C));
            } else if (Op < 40) {
                const Integer At = Integer(Random() % (N + 1));
                const AnsiString C = RandomCaption(Random);
                Items.Insert(At)->SetCaption(C);
                Model.insert(Model.begin() + At, Folded(C));
            } else if (Op < 55 && N > 0) {
                const Integer At = Integer(Random() % N);
                if (Random() % 2)
                    Items.Delete(At);
                else
                    Items.Items(At)->Free();
                Model.erase(Model.begin() + At);
            } else if (Op < 70 && N > 0) {
                const Integer At = Integer(Random() % N);
                Items.Items(At)->SetCaption(RandomCaption(Random));
                Model[std::size_t(At)] = Folded(Items.Items(At)->Caption());
            } else if (Op < 85 && N > 0) {
                const Integer From = Integer(Random() % N), To = Integer(Random() % N);
                Items.Items(From)->SetIndex(To);
                const std::string Moved = Model[std::size_t(From)];
                Model.erase(Model.begin() + From);
                Model.insert(Model.begin() + To, Moved);
            } else if (Op < 87 && !InUpdate) {
                if (Random() % 4 == 0) {
                    Items.Clear();
                    Model.clear();
                }
            } else if (Op < 89 && N > 0) {
                // Sorted by caption (each item moved to its place), or many captions changed.
                Items.BeginUpdate();
                SortOrRecaptionMany(Items, Model, Random);
                Items.EndUpdate();
            }
        };
        for (Integer I = 0; I < 300; ++I) {
            const AnsiString C = RandomCaption(Random);
            Items.Add()->SetCaption(C);
            Model.push_back(Folded(C));
        }
        const int Count = Steps(6000) / 3;
        for (int Step = 0; Step < Count; ++Step) {
            if (Random() % 10 == 0) {
                // A burst of changes inside an update, with keys among them.
                Items.BeginUpdate();
                for (int N = int(Random() % 20); N > 0; --N) {
                    Change(true);
                    if (Random() % 4 == 0)
                        Check("inside an update");
                }
                Items.EndUpdate();
            } else {
                Change(false);
            }
            ASSERT_EQ(Items.Count(), Integer(Model.size()));
            Check("between changes");
        }
    }
}

// Each picker's items, read by its popup through a source that the items tell their changes.
template <class TPicker, class TItems>
void PickerFollowsEveryChange(unsigned Seed, TItems* (*ItemsOf)(TPicker*),
                              TSelectorSource* (*SourceOf)(TPicker*))
{
    uitest::Start();
    TForm* Form = New<TForm>(Application);
    Form->SetBounds(100, 100, 400, 300);
    Form->Show();
    auto* P = droptest::Place<TPicker>(Form, 20, 20, 200, 24);
    uitest::PumpUntilIdle();
    P->SetFocus();
    uitest::AdvanceTime(300);
    uitest::PressKey(VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    TSelectorSource* Source = SourceOf(P);
    ASSERT_NE(Source, nullptr);
    TItems* Items = ItemsOf(P);
    std::mt19937 Random(Seed);
    std::vector<std::string> Model;
    for (Integer I = 0; I < Items->Count(); ++I)
        Model.push_back(Folded(Items->Items(I)->Caption()));
    // The captions inserted since the last check: each is typed whole too, so that an insertion
    // told at a wrong place shows (a random prefix mostly finds an item far before it).
    std::vector<std::string> Fresh;
    auto Check = [&](const char* Where) {
        for (int Key = 0; Key < 2; ++Key)
            Fresh.push_back(RandomPrefix(Random));
        for (const std::string& S : Fresh) {
            if (S.empty())
                continue;
            const Int64 Before = Source->LookupComparisons();
            ASSERT_EQ(Source->FirstWithFoldedPrefix(S), LinearFirst(Model, S))
                << "seed " << Seed << ", " << Where << ", typed \"" << S << "\", " << Model.size()
                << " items";
            ASSERT_LE(Source->LookupComparisons() - Before, KeyBound(Model.size()));
        }
        Fresh.clear();
    };
    auto Change = [&](bool InUpdate) {
        const unsigned Op = Random() % 100;
        const std::size_t N = Model.size();
        if (Op < 25) {
            const AnsiString C = RandomCaption(Random);
            Items->Add()->SetCaption(C);
            Model.push_back(Folded(C));
        } else if (Op < 33) {
            const Integer At = Integer(Random() % (N + 1));
            const AnsiString C = RandomCaption(Random);
            Items->Insert(At)->SetCaption(C);
            Model.insert(Model.begin() + At, Folded(C));
        } else if (Op < 40) {
            // A run of insertions: one after another, each before the last, or with gaps of one
            // or two, a few captions given late.
            const int Stride = int(Random() % 5) - 1;
            Integer At = Integer(Random() % (N + 1));
            for (int K = 1 + int(Random() % 12); K > 0; --K) {
                At = std::clamp<Integer>(At, 0, Integer(Model.size()));
                const AnsiString C = RandomCaption(Random);
                auto* Item = Items->Insert(At);
                if (Random() % 4 != 0)
                    Item->SetCaption(C);
                Model.insert(Model.begin() + At, Folded(Item->Caption()));
                Fresh.push_back(Model[std::size_t(At)]);
                At += Stride;
            }
        } else if (Op < 55 && N > 0) {
            const Integer At = Integer(Random() % N);
            if (Random() % 2)
                Items->Delete(At);
            else
                Items->Items(At)->Free();
            Model.erase(Model.begin() + At);
        } else if (Op < 70 && N > 0) {
            const Integer At = Integer(Random() % N);
            Items->Items(At)->SetCaption(RandomCaption(Random));
            Model[std::size_t(At)] = Folded(Items->Items(At)->Caption());
        } else if (Op < 85 && N > 0) {
            const Integer From = Integer(Random() % N), To = Integer(Random() % N);
            Items->Items(From)->SetIndex(To);
            const std::string Moved = Model[std::size_t(From)];
            Model.erase(Model.begin() + From);
            Model.insert(Model.begin() + To, Moved);
        } else if (Op < 87 && !InUpdate) {
            if (Random() % 4 == 0) {
                Items->Clear();
                Model.clear();
            }
        } else if (Op < 89 && N > 0 && !InUpdate) {
            // Sorted by caption (each item moved to its place), or many captions changed.
            Items->BeginUpdate();
            SortOrRecaptionMany(*Items, Model, Random);
            Items->EndUpdate();
        } else if (Op < 92 && !InUpdate) {
            // Many added at once.
            Items->BeginUpdate();
            for (int K = 1100 + int(Random() % 300); K > 0; --K) {
                const AnsiString C = RandomCaption(Random);
                Items->Add()->SetCaption(C);
                Model.push_back(Folded(C));
            }
            Items->EndUpdate();
        }
    };
    const int Count = Steps(6000) / 10;
    for (int Step = 0; Step < Count; ++Step) {
        if (Random() % 8 == 0) {
            Items->BeginUpdate();
            for (int N = int(Random() % 20); N > 0; --N)
                Change(true);
            Items->EndUpdate();
        } else {
            Change(false);
        }
        ASSERT_EQ(Source->Count(), Integer(Model.size()));
        Check("between changes");
        if (Model.size() > 4000) {
            Items->Clear();
            Model.clear();
        }
    }
    Form->Free();
}

TEST(TypeAheadModelTest, EachPickersItemsFollowEveryChange)
{
    for (const unsigned Seed : {21u, 22u}) {
        PickerFollowsEveryChange<TVarAzadeViveriVuveDove, TImageItems>(
            Seed, +[](TVarAzadeViveriVuveDove* P) { return P->Items(); },
            +[](TVarAzadeViveriVuveDove* P) { return P->ItemList()->Source(); });
        PickerFollowsEveryChange<TRozUvodudIvavAvuv, TDetailItems>(
            Seed, +[](TRozUvodudIvavAvuv* P) { return P->Items(); },
            +[](TRozUvodudIvavAvuv* P) { return P->Selector()->Source(); });
        PickerFollowsEveryChange<TZerUdiraZiruziZidaZore, TColorItems>(
            Seed, +[](TZerUdiraZiruziZidaZore* P) { return P->Colors(); },
            +[](TZerUdiraZiruziZidaZore* P) { return P->ItemList()->Source(); });
    }
}

// The first key after an item of a long list is removed, renamed, moved or inserted before the
// last sorts a few captions (those added since the last sort and the recent sorted part, fewer
// than a 64th of the list; the list sorted again placed every one), and compares few.
template <class TSearch>
void FirstKeyAfterEachChangeSortsLittle(TSearch& Search, std::vector<std::string>& Model,
                                        const std::function<void(int)>& ChangeOne)
{
    for (int Kind = 0; Kind < 4; ++Kind) {
        ChangeOne(Kind);
        const Int64 Placed = Search.LookupPlaced(), Compared = Search.LookupComparisons();
        for (const char* Typed : {"ITEM 7", "RENAMED", "ZEBRA", "Q"}) {
            EXPECT_EQ(Search.FirstWithFoldedPrefix(Typed), LinearFirst(Model, Typed)) << Kind << " " << Typed;
        }
        EXPECT_LT(Search.LookupPlaced() - Placed, Int64(std::max<std::size_t>(1024, Model.size() / 64)))
            << "change " << Kind;
        EXPECT_LE(Search.LookupComparisons() - Compared, 4 * KeyBound(Model.size())) << "change " << Kind;
    }
}

TEST(TypeAheadModelTest, TheFirstKeyAfterARemovalRenameOrMoveSortsLittle)
{
    constexpr Integer Count = 200000;
    std::vector<std::string> Model;
    for (Integer I = 0; I < Count; ++I)
        Model.push_back(I == Count - 1 ? "ZEBRA" : "ITEM " + std::to_string(I));
    // The change of each kind, at the item in the middle.
    auto Apply = [](int Kind, auto& Items, std::vector<std::string>& Model) {
        const Integer Middle = Integer(Model.size() / 2);
        switch (Kind) {
        case 0:
            Items.Delete(Middle);
            Model.erase(Model.begin() + Middle);
            break;
        case 1:
            Items.Items(Middle)->SetCaption("Renamed");
            Model[std::size_t(Middle)] = "RENAMED";
            break;
        case 2: {
            Items.Items(Middle)->SetIndex(3);
            const std::string Moved = Model[std::size_t(Middle)];
            Model.erase(Model.begin() + Middle);
            Model.insert(Model.begin() + 3, Moved);
            break;
        }
        default:
            Items.Insert(Middle)->SetCaption("Item 7 again");
            Model.insert(Model.begin() + Middle, "ITEM 7 AGAIN");
            break;
        }
    };
    {
        TSelectorItems Items(nullptr);
        Items.BeginUpdate();
        for (const std::string& M : Model)
            Items.Add()->SetCaption(M == "ZEBRA" ? AnsiString("Zebra") : AnsiString(M));
        Items.EndUpdate();
        EXPECT_EQ(Items.FirstWithFoldedPrefix("ITEM"), 0);
        std::vector<std::string> Own = Model;
        FirstKeyAfterEachChangeSortsLittle(Items, Own, [&](int Kind) { Apply(Kind, Items, Own); });
    }
    // Through a picker's source.
    uitest::Start();
    TForm* Form = New<TForm>(Application);
    Form->SetBounds(100, 100, 400, 300);
    Form->Show();
    auto* P = droptest::Place<TVarAzadeViveriVuveDove>(Form, 20, 20, 200, 24);
    TImageItems* Items = P->Items();
    Items->BeginUpdate();
    for (const std::string& M : Model)
        Items->Add()->SetCaption(M == "ZEBRA" ? AnsiString("Zebra") : AnsiString(M));
    Items->EndUpdate();
    struct TPickerSearch {
        TSelectorSource* Source;
        Integer FirstWithFoldedPrefix(const AnsiString& S) { return Source->FirstWithFoldedPrefix(S); }
        Int64 LookupPlaced() const { return Source->LookupPlaced(); }
        Int64 LookupComparisons() const { return Source->LookupComparisons(); }
    };
    uitest::PumpUntilIdle();
    P->SetFocus();
    uitest::AdvanceTime(300);
    uitest::PressKey(VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    TPickerSearch Search{P->ItemList()->Source()};
    EXPECT_EQ(Search.FirstWithFoldedPrefix("ITEM"), 0);
    FirstKeyAfterEachChangeSortsLittle(Search, Model, [&](int Kind) { Apply(Kind, *Items, Model); });
    Form->Free();
}

// Items inserted in the middle inside an update, in the patterns a program inserts them (a run
// one after another, each before the last, with gaps, backwards), are taken in as inserted where
// they went: each is found where it is, and the first key sorts only them.
TEST(TypeAheadModelTest, InsertionsInAnUpdateAreTakenInWhereTheyGo)
{
    constexpr Integer Count = 20000;
    struct Pattern {
        const char* Name;
        Integer First;
        Integer Stride;
        int Inserted;
    };
    const Pattern Patterns[] = {
        {"one after another", 5000, 1, 300},    {"each before the last", 7000, 0, 300},
        {"gaps of one", 9000, 2, 40},           {"backwards", 12000, -1, 40},
        {"backwards with gaps", 15000, -2, 40}, {"at the start", 0, 1, 30},
        {"at the end", Count, 1, 30},
    };
    uitest::Start();
    TForm* Form = New<TForm>(Application);
    Form->SetBounds(100, 100, 400, 300);
    Form->Show();
    auto* P = droptest::Place<TVarAzadeViveriVuveDove>(Form, 20, 20, 200, 24);
    TImageItems* Items = P->Items();
    std::vector<std::string> Model;
    Items->BeginUpdate();
    for (Integer I = 0; I < Count; ++I) {
        Items->Add()->SetCaption("Item " + std::to_string(I));
        Model.push_back("ITEM " + std::to_string(I));
    }
    Items->EndUpdate();
    uitest::PumpUntilIdle();
    P->SetFocus();
    uitest::AdvanceTime(300);
    uitest::PressKey(VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    TSelectorSource* Source = P->ItemList()->Source();
    ASSERT_EQ(Source->FirstWithFoldedPrefix("ITEM"), 0);
    int Run = 0;
    for (const Pattern& Each : Patterns) {
        SCOPED_TRACE(Each.Name);
        std::vector<std::string> Inserted;
        Items->BeginUpdate();
        Integer At = Each.First;
        for (int K = 0; K < Each.Inserted; ++K) {
            At = std::clamp<Integer>(At, 0, Integer(Model.size()));
            const std::string Caption = "New " + std::to_string(Run) + " " + std::to_string(K);
            Items->Insert(At)->SetCaption(Caption);
            Model.insert(Model.begin() + At, UpperCase(Caption));
            Inserted.push_back(UpperCase(Caption));
            At += Each.Stride;
        }
        Items->EndUpdate();
        ++Run;
        const Int64 Placed = Source->LookupPlaced();
        for (const std::string& Typed : Inserted)
            ASSERT_EQ(Source->FirstWithFoldedPrefix(Typed), LinearFirst(Model, Typed)) << Typed;
        EXPECT_EQ(Source->FirstWithFoldedPrefix("ITEM 1999"), LinearFirst(Model, "ITEM 1999"));
        EXPECT_LT(Source->LookupPlaced() - Placed, 2048);
    }
    Form->Free();
}

} // namespace TypeAheadModel
