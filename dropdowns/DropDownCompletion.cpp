#include "dropdowns/DropDownCompletion.h"

#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/ItemSelector.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Windows.h"

#include <unicode/ubrk.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace DadOrorUdur {

namespace {

// The text as an edit shows it: every byte that starts no well-formed character becomes U+FFFD.
AnsiString AsShown(const AnsiString& S)
{
    if (std::all_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }) ||
        IsValidUtf8(S))
        return S;
    AnsiString Out;
    Out.reserve(S.size() + 8);
    for (std::size_t I = 0; I < S.size();)
        AppendUtf8(Out, NextUtf8Char(S, I));
    return Out;
}

// The user-perceived characters (grapheme clusters) of valid UTF-8 texts, each compared in its
// composed normal form, upper-cased.
class TCharacters {
public:
    TCharacters()
    {
        UErrorCode Error = U_ZERO_ERROR;
        FBreaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &Error);
        if (U_FAILURE(Error))
            FBreaks = nullptr;
        Error = U_ZERO_ERROR;
        FNfc = unorm2_getNFCInstance(&Error);
        if (U_FAILURE(Error))
            FNfc = nullptr;
    }
    ~TCharacters()
    {
        if (FBreaks)
            ubrk_close(FBreaks);
        utext_close(&FText);
    }
    TCharacters(const TCharacters&) = delete;
    TCharacters& operator=(const TCharacters&) = delete;

    // Starts on S (which must outlive the use).
    void SetText(const AnsiString& S)
    {
        FS = &S;
        FBreaksSet = false;
    }
    // The end of the character of the text starting at From (the text's end past it).
    std::size_t Next(std::size_t From)
    {
        const AnsiString& S = *FS;
        if (From >= S.size())
            return S.size();
        // Plain ASCII needs no tables: a character ends with its byte unless a mark or a joiner
        // follows (a byte of 0x80 or more), or it is the CR of CR LF.
        const unsigned char B = static_cast<unsigned char>(S[From]);
        if (B < 0x80 && (From + 1 == S.size() || (static_cast<unsigned char>(S[From + 1]) < 0x80 &&
                                                  !(B == '\r' && S[From + 1] == '\n'))))
            return From + 1;
        if (!FBreaks)
            return NextCodePoint(S, From);
        if (!FBreaksSet) {
            UErrorCode Error = U_ZERO_ERROR;
            utext_openUTF8(&FText, S.data(), int64_t(S.size()), &Error);
            if (U_SUCCESS(Error))
                ubrk_setUText(FBreaks, &FText, &Error);
            if (U_FAILURE(Error))
                return NextCodePoint(S, From);
            FBreaksSet = true;
        }
        const int32_t End = ubrk_following(FBreaks, int32_t(From));
        return End == UBRK_DONE || std::size_t(End) <= From ? NextCodePoint(S, From) : std::size_t(End);
    }
    // Appends the compared form of the character S[From, To): composed, upper-cased, as code
    // points.
    void AppendCompared(const AnsiString& S, std::size_t From, std::size_t To, std::vector<char32_t>& Out)
    {
        if (To == From + 1 && static_cast<unsigned char>(S[From]) < 0x80) {
            const char C = S[From];
            Out.push_back(C >= 'a' && C <= 'z' ? char32_t(C - 'a' + 'A') : char32_t(C));
            return;
        }
        const AnsiString Upper = AnsiUpperCase(Composed(S.substr(From, To - From)));
        for (std::size_t I = 0; I < Upper.size();)
            Out.push_back(NextUtf8Char(Upper, I));
    }

private:
    static std::size_t NextCodePoint(const AnsiString& S, std::size_t From)
    {
        NextUtf8Char(S, From);
        return From;
    }
    AnsiString Composed(const AnsiString& S)
    {
        if (!FNfc)
            return S;
        UErrorCode Error = U_ZERO_ERROR;
        FWide.resize(S.size() + 1);
        int32_t Length = 0;
        u_strFromUTF8(FWide.data(), int32_t(FWide.size()), &Length, S.data(), int32_t(S.size()), &Error);
        if (U_FAILURE(Error))
            return S;
        if (unorm2_isNormalized(FNfc, FWide.data(), Length, &Error) && U_SUCCESS(Error))
            return S;
        Error = U_ZERO_ERROR;
        FComposed.resize(std::size_t(Length) * 3 + 8);
        const int32_t ComposedLength =
            unorm2_normalize(FNfc, FWide.data(), Length, FComposed.data(), int32_t(FComposed.size()), &Error);
        if (U_FAILURE(Error))
            return S;
        AnsiString Out(std::size_t(ComposedLength) * 3 + 1, '\0');
        int32_t OutLength = 0;
        Error = U_ZERO_ERROR;
        u_strToUTF8(Out.data(), int32_t(Out.size()), &OutLength, FComposed.data(), ComposedLength, &Error);
        if (U_FAILURE(Error))
            return S;
        Out.resize(std::size_t(OutLength));
        return Out;
    }

    UBreakIterator* FBreaks = nullptr;
    const UNormalizer2* FNfc = nullptr;
    UText FText = UTEXT_INITIALIZER;
    const AnsiString* FS = nullptr;
    bool FBreaksSet = false;
    std::vector<UChar> FWide, FComposed;
};

// The start of the character that holds byte Index of S (Index itself when it starts one; the
// text's end for an Index past it).
std::size_t CharacterStart(TCharacters& Characters, const AnsiString& S, std::size_t Index)
{
    if (Index >= S.size())
        return S.size();
    Characters.SetText(S);
    std::size_t Start = 0;
    for (std::size_t End; (End = Characters.Next(Start)) <= Index && End < S.size();)
        Start = End;
    return Start;
}

// Whether Value surely does not start with the typed text (compared, Key): most values differ
// from it at their first byte, an ASCII one, and need no closer look.
bool FirstByteDiffers(const std::vector<char32_t>& Key, const AnsiString& Value)
{
    if (Value.empty())
        return true;
    const unsigned char First = static_cast<unsigned char>(Value[0]);
    return First < 0x80 && Key[0] < 0x80 &&
           char32_t(First >= 'a' && First <= 'z' ? First - 'a' + 'A' : First) != Key[0];
}

// The number of bytes of the value the typed text (compared, Key) stands for: the value's
// compared characters must give Key exactly, ending where one of the value's characters ends.
// npos when the value does not start so.
std::size_t MatchedLength(TCharacters& Characters, const std::vector<char32_t>& Key, const AnsiString& Value,
                          std::vector<char32_t>& Buffer)
{
    Characters.SetText(Value);
    Buffer.clear();
    std::size_t Index = 0;
    while (Buffer.size() < Key.size()) {
        if (Index >= Value.size())
            return AnsiString::npos;
        const std::size_t From = Buffer.size(), End = Characters.Next(Index);
        Characters.AppendCompared(Value, Index, End, Buffer);
        Index = End;
        const std::size_t To = std::min(Buffer.size(), Key.size());
        if (!std::equal(Buffer.begin() + From, Buffer.begin() + To, Key.begin() + From))
            return AnsiString::npos;
    }
    // Part of a character left over: the typed text ends inside that character.
    return Buffer.size() == Key.size() ? Index : AnsiString::npos;
}

// The typed part of Current before Caret, and its compared form (Key); false when it is empty.
bool TypedKey(TCharacters& Characters, const AnsiString& Current, std::size_t Caret, AnsiString& Typed,
              std::vector<char32_t>& Key)
{
    const AnsiString Shown = AsShown(Current);
    // A caret in a text with bytes that were no characters counts in the text as shown.
    const std::size_t ShownCaret =
        Shown.size() == Current.size() ? Caret : AsShown(Current.substr(0, Caret)).size();
    Typed = Shown.substr(0, CharacterStart(Characters, Shown, std::min(ShownCaret, Shown.size())));
    if (Typed.empty())
        return false;
    Characters.SetText(Typed);
    for (std::size_t I = 0; I < Typed.size();) {
        const std::size_t End = Characters.Next(I);
        Characters.AppendCompared(Typed, I, End, Key);
        I = End;
    }
    return !Key.empty();
}

// Whether Raw completes the typed text (Key); Completed then set.
bool Completes(TCharacters& Characters, const std::vector<char32_t>& Key, const AnsiString& Typed,
               const AnsiString& Raw, std::vector<char32_t>& Buffer, AnsiString& Completed)
{
    if (FirstByteDiffers(Key, Raw))
        return false;
    const AnsiString Value = AsShown(Raw);
    const std::size_t Length = MatchedLength(Characters, Key, Value, Buffer);
    if (Length == AnsiString::npos)
        return false;
    // The typed text as typed, then the rest of the value, cut between its characters.
    const AnsiString Rest = Value.substr(Length);
    Completed = Typed + Rest.substr(0, CharacterStart(Characters, Rest, 255));
    return true;
}

// The first of the values from From on that completes the typed text, or -1.
Integer FirstCompleting(TCharacters& Characters, const std::vector<char32_t>& Key, const AnsiString& Typed,
                        Integer From, Integer Count, const std::function<AnsiString(Integer)>& ValueAt,
                        AnsiString& Completed)
{
    std::vector<char32_t> Buffer;
    for (Integer I = From; I < Count; ++I)
        if (Completes(Characters, Key, Typed, ValueAt(I), Buffer, Completed))
            return I;
    return -1;
}

// A compared code point as the index keeps it: UTF-8, but for the code points 0 to 2, each kept
// as 2 and another byte, so that a byte 1 stands only for a mark (see below).
void AppendIndexed(std::string& Out, char32_t C)
{
    if (C <= 2) {
        Out += '\x02';
        Out += char(0x10 + C);
    } else {
        AppendUtf8(Out, C);
    }
}

// Between two code points of one character's compared form ("S", "S" of "ß").
constexpr char InsideMark = '\x01';

// The compared form of a text as the index keeps it: its characters composed and upper-cased,
// one after another, with a mark between the code points of a character whose form has several.
// A value completes a typed text only if its form, its marks aside, starts with the typed text's
// and no mark follows there (the typed text ends where one of the value's characters does).
std::string ComparedForm(TCharacters& Characters, const AnsiString& Raw, std::vector<char32_t>& Buffer)
{
    // Plain ASCII: each byte is a character, its form its upper case, but for CR LF, one
    // character.
    if (std::all_of(Raw.begin(), Raw.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; })) {
        std::string Out;
        Out.reserve(Raw.size());
        for (std::size_t I = 0; I < Raw.size(); ++I) {
            const char C = Raw[I];
            if (C == '\n' && I > 0 && Raw[I - 1] == '\r')
                Out += InsideMark;
            AppendIndexed(Out, C >= 'a' && C <= 'z' ? char32_t(C - 'a' + 'A') : char32_t(C));
        }
        return Out;
    }
    const AnsiString Value = AsShown(Raw);
    std::string Out;
    Characters.SetText(Value);
    for (std::size_t I = 0; I < Value.size();) {
        const std::size_t End = Characters.Next(I);
        Buffer.clear();
        Characters.AppendCompared(Value, I, End, Buffer);
        for (std::size_t K = 0; K < Buffer.size(); ++K) {
            if (K > 0)
                Out += InsideMark;
            AppendIndexed(Out, Buffer[K]);
        }
        I = End;
    }
    return Out;
}

} // namespace

Integer CompleteFromList(const AnsiString& Current, std::size_t Caret, Integer Count,
                         const std::function<AnsiString(Integer)>& ValueAt, AnsiString& Completed)
{
    TCharacters Characters;
    AnsiString Typed;
    std::vector<char32_t> Key;
    if (!TypedKey(Characters, Current, Caret, Typed, Key))
        return -1;
    return FirstCompleting(Characters, Key, Typed, 0, Count, ValueAt, Completed);
}

std::size_t MatchedPrefixLength(const AnsiString& Typed, const AnsiString& Value)
{
    TCharacters Characters;
    AnsiString Shown;
    std::vector<char32_t> Key, Buffer;
    if (!TypedKey(Characters, Typed, Typed.size(), Shown, Key))
        return AnsiString::npos;
    const AnsiString ValueShown = AsShown(Value);
    if (ValueShown.size() != Value.size())
        return AnsiString::npos;
    return MatchedLength(Characters, Key, ValueShown, Buffer);
}

// An index in the making: the values read so far (by MakeSome) and what its thread makes of them.
struct TCompletionIndex::TMaking {
    std::vector<AnsiString> Values;
    Integer Count = 0;
    TPrefixIndex Index;
    Int64 Steps = 0, Work = 0; // the thread's
    std::atomic<bool> Done{false};
    std::atomic<bool> Dropped{false};
};

namespace {

std::atomic<Int64> AfterDrop{0};

std::atomic<Int64> AllSteps{0};

// A making's thread tells the work it did (bytes formed, copied or sorted) as it goes, a value or
// a block at a time: whether it goes on (false once the making was dropped). Every StepWork of
// it is a step (what a watch is told of): some tens of microseconds, whatever the values' length.
constexpr Int64 StepWork = 16384;

bool MakingGoesOn(const std::atomic<bool>& Dropped, Int64& Steps, Int64& Work, std::size_t Done,
                  TCompletionIndex::TMakingWatch* Watch)
{
    if (Dropped) {
        ++AfterDrop;
        return false;
    }
    Work += Int64(Done);
    if (Work < StepWork)
        return true;
    Steps += Work / StepWork;
    AllSteps += Work / StepWork;
    Work %= StepWork;
    return !Watch || Watch->Step(Steps, Dropped);
}

} // namespace

Int64 TCompletionIndex::StepsAfterDrop()
{
    return AfterDrop;
}

Int64 TCompletionIndex::StepsMade()
{
    return AllSteps;
}

Integer TCompletionIndex::Complete(const AnsiString& Current, std::size_t Caret, Integer Count,
                                   const TValueAt& ValueAt, AnsiString& Completed)
{
    TCharacters Characters;
    AnsiString Typed;
    std::vector<char32_t> Key;
    if (!TypedKey(Characters, Current, Caret, Typed, Key))
        return -1;
    // A making of values since changed in number is dropped, not taken in.
    if (FMaking && FMaking->Count != std::max<Integer>(Count, 0))
        DropMaking();
    TakeMade(false);
    if (!FIndex.Built() || FIndex.Count() != Count) {
        // A plain pass, up to the first value that completes; the index is made off the keys.
        FWanted = true;
        return FirstCompleting(Characters, Key, Typed, 0, Count, ValueAt, Completed);
    }
    // The values whose forms give the key with their marks where they stand: the index is
    // searched along the key, one code point at a time, each step either straight on or over a
    // mark (the two lead to different values, each a range of the sorted forms), and at the key's
    // end the values a mark follows are left out. The first of the rest completes.
    std::vector<std::string> Units(Key.size());
    for (std::size_t I = 0; I < Key.size(); ++I)
        AppendIndexed(Units[I], Key[I]);
    struct TStep {
        TPrefixIndex::TRange Range; // the forms that give the key's first Done code points
        std::size_t Done;
    };
    std::vector<TStep> Steps{{FIndex.Whole(), 0}};
    Integer First = -1;
    // Ways through that many apart come only of lists made to have them: looked through one by
    // one instead.
    const std::size_t MostSteps = 4096 + 4 * Key.size();
    std::size_t Taken = 0;
    bool Searched = true;
    while (!Steps.empty()) {
        if (++Taken > MostSteps) {
            Searched = false;
            break;
        }
        TStep Step = Steps.back();
        Steps.pop_back();
        if (!FIndex.Narrow(Step.Range, Units[Step.Done]))
            continue;
        ++Step.Done;
        TPrefixIndex::TRange Marked = Step.Range;
        const bool AnyMarked = FIndex.Narrow(Marked, std::string_view(&InsideMark, 1));
        if (Step.Done == Key.size()) {
            const Integer Found = FIndex.Lowest(Step.Range, AnyMarked ? &Marked : nullptr);
            if (Found >= 0 && (First < 0 || Found < First))
                First = Found;
            continue;
        }
        Steps.push_back(Step);
        if (AnyMarked)
            Steps.push_back(TStep{Marked, Step.Done});
    }
    std::vector<char32_t> Buffer;
    if (Searched) {
        if (First < 0)
            return -1;
        if (Completes(Characters, Key, Typed, ValueAt(First), Buffer, Completed))
            return First;
    }
    return FirstCompleting(Characters, Key, Typed, 0, Count, ValueAt, Completed);
}

void TCompletionIndex::Build(Integer Count, const TValueAt& ValueAt)
{
    TCharacters Characters;
    std::vector<std::string> Forms(std::size_t(std::max<Integer>(Count, 0)));
    for (Integer I = 0; I < Count; ++I)
        Forms[std::size_t(I)] = ComparedForm(Characters, ValueAt(I), FBuffer);
    FValuesRead += std::max<Integer>(Count, 0);
    FIndex.Build(std::max<Integer>(Count, 0),
                 [&Forms](Integer I) { return std::string_view(Forms[std::size_t(I)]); });
}

TCompletionIndex::~TCompletionIndex()
{
    // Each thread gives up at its next step: no sort runs on to its end here.
    DropMaking();
    for (auto& D : FDropped)
        D.second.join();
}

bool TCompletionIndex::MakeSome(Integer Count, const TValueAt& ValueAt, Integer Most)
{
    Count = std::max<Integer>(Count, 0);
    if (FMaking && FMaking->Count != Count)
        DropMaking();
    TakeMade(false);
    if (!FMaking) {
        if (MadeFor(Count)) {
            FWanted = false;
            return false;
        }
        FMaking = std::make_shared<TMaking>();
        FMaking->Count = Count;
        FMaking->Values.reserve(std::size_t(Count));
    }
    if (FMaker.joinable()) {
        FWanted = false;
        return false; // being sorted
    }
    std::vector<AnsiString>& Values = FMaking->Values;
    const Integer From = Integer(Values.size());
    const Integer To = From + std::min(std::max<Integer>(Most, 1), Count - From);
    for (Integer I = From; I < To; ++I)
        Values.push_back(ValueAt(I));
    FValuesRead += To - From;
    if (To < Count)
        return true;
    StartMaking();
    FWanted = false;
    return false;
}

void TCompletionIndex::StartMaking()
{
    FMaker = std::thread([M = FMaking, Watch = FWatch] {
        const auto GoOn = [&M, Watch](std::size_t Work) {
            return MakingGoesOn(M->Dropped, M->Steps, M->Work, Work, Watch);
        };
        TCharacters Characters;
        std::vector<char32_t> Buffer;
        std::vector<std::string> Forms(M->Values.size());
        bool Going = true;
        for (std::size_t I = 0; I < M->Values.size() && Going; ++I) {
            Forms[I] = ComparedForm(Characters, M->Values[I], Buffer);
            Going = GoOn(M->Values[I].size() + Forms[I].size() + sizeof(std::string));
        }
        M->Values = {};
        if (Going)
            M->Index.Build(
                M->Count, [&Forms](Integer I) { return std::string_view(Forms[std::size_t(I)]); }, GoOn);
        M->Done = true;
    });
}

void TCompletionIndex::TakeMade(bool Wait)
{
    // Threads of dropped makings that have ended.
    for (std::size_t I = 0; I < FDropped.size();) {
        if (FDropped[I].first->Done) {
            FDropped[I].second.join();
            FDropped.erase(FDropped.begin() + std::ptrdiff_t(I));
        } else {
            ++I;
        }
    }
    if (!FMaking || !FMaker.joinable() || (!Wait && !FMaking->Done))
        return;
    FMaker.join();
    FIndex = std::move(FMaking->Index);
    FMaking.reset();
}

void TCompletionIndex::DropMaking()
{
    if (!FMaking)
        return;
    if (FMaker.joinable()) {
        FMaking->Dropped = true;
        if (FWatch)
            FWatch->Dropped();
        FDropped.emplace_back(std::move(FMaking), std::move(FMaker));
    }
    FMaking.reset();
}

void TCompletionIndex::MakeStale()
{
    DropMaking();
    FIndex.Clear();
}

void TCompletionIndex::WaitUntilMade(Integer Count, const TValueAt& ValueAt)
{
    while (MakeSome(Count, ValueAt, std::numeric_limits<Integer>::max())) {
    }
    TakeMade(true);
}

std::string_view TCompletionIndex::FormOf(const AnsiString& Value)
{
    TCharacters Characters;
    FForm = ComparedForm(Characters, Value, FBuffer);
    ++FValuesRead;
    return FForm;
}

void TCompletionIndex::ValuesChanged(const std::vector<TItemChange>* Changes, Integer From, Integer Count,
                                     const TValueAt& ValueAt)
{
    // An index being made was made of the values before the change: the next key starts again.
    DropMaking();
    if (!FIndex.Built())
        return; // made from the next key
    if (!Changes) {
        const Integer Indexed = FIndex.Count();
        if (From < Indexed || Count < Indexed)
            MakeStale();
        else if (Count - Indexed > std::max<Integer>(1024, Indexed / 8))
            Build(Count, ValueAt); // many added at once: sorted with the rest in one pass
        else
            for (Integer I = Indexed; I < Count; ++I)
                FIndex.Append(FormOf(ValueAt(I)));
        return;
    }
    // The values added or given another text are read once every change is taken in (the
    // positions told are those of their time).
    Integer Read = 0;
    for (const TItemChange& C : *Changes) {
        switch (C.Kind) {
        case TItemChange::Added:
            if (C.At < 0 || C.At > FIndex.Count() || C.Other < 0) {
                MakeStale();
                return;
            }
            for (Integer I = 0; I < C.Other; ++I)
                FIndex.InsertPending(C.At + I);
            Read += C.Other;
            break;
        case TItemChange::Touched:
            if (C.At < 0 || C.At >= FIndex.Count()) {
                MakeStale();
                return;
            }
            FIndex.TouchPending(C.At);
            ++Read;
            break;
        case TItemChange::Removed:
            if (C.At < 0 || C.At >= FIndex.Count()) {
                MakeStale();
                return;
            }
            FIndex.Remove(C.At);
            break;
        case TItemChange::Moved:
            if (C.At < 0 || C.At >= FIndex.Count() || C.Other < 0 || C.Other >= FIndex.Count()) {
                MakeStale();
                return;
            }
            FIndex.Move(C.At, C.Other);
            break;
        }
    }
    if (FIndex.Count() != Count) {
        // The changes told do not add up to the values: read again at the next key.
        MakeStale();
        return;
    }
    if (Read > std::max<Integer>(1024, Count / 8)) {
        // Many read anyway: sorted with the rest in one pass.
        Build(Count, ValueAt);
        return;
    }
    FIndex.Resolve([this, &ValueAt](Integer I) { return FormOf(ValueAt(I)); });
}

void MakeIndexOffKeys(TComponent* Picker, TTimer*& Timer, TCompletionIndex& Index,
                      std::function<Integer()> Count, TCompletionIndex::TValueAt ValueAt)
{
    if (!Index.Wanted())
        return;
    if (!Timer) {
        // A slice costs a few milliseconds: a key typed meanwhile waits no longer than that.
        constexpr Integer Slice = 32768;
        Timer = New<TTimer>(Picker);
        Timer->SetInterval(1);
        Timer->OnTimer = [&Timer, &Index, Count = std::move(Count), ValueAt = std::move(ValueAt)](TObject*) {
            if (!Index.MakeSome(Count(), ValueAt, Slice))
                Timer->SetEnabled(false);
        };
    }
    Timer->SetEnabled(true);
}

bool IsTypeAheadKey(Word Key)
{
    return Key == ' ' || (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z');
}

void CompleteTypedText(TDizEveverAvivIzar& Edit, Integer Count,
                       const std::function<AnsiString(Integer)>& ValueAt,
                       const std::function<void(const AnsiString&)>& SetValue,
                       const std::function<void(Integer Index, Integer Typed)>& Found,
                       TCompletionIndex* Lookup)
{
    const AnsiString Current = Edit.Text();
    const Integer Pre = Integer(Edit.Prefix().size());
    const std::size_t Caret = std::size_t(std::clamp(Edit.SelStart() - Pre, 0, Integer(Current.size())));
    AnsiString Completed;
    const Integer Index = Lookup ? Lookup->Complete(Current, Caret, Count, ValueAt, Completed)
                                 : CompleteFromList(Current, Caret, Count, ValueAt, Completed);
    if (Index >= 0) {
        const Integer Typed = Integer(std::min(Caret, Completed.size()));
        SetValue(Completed);
        Found(Index, Typed);
        // The completed tail selected, the caret at the end of the typed part.
        SendMessage(Edit.Handle(), EM_SETSEL, WPARAM(Pre + Integer(Completed.size())), LPARAM(Pre + Typed));
        return;
    }
    if (Caret > 0 && Caret < Current.size()) {
        SetValue(Current.substr(0, Caret));
        Edit.SetSelStart(Pre + Integer(Caret));
        Edit.SetSelLength(0);
    }
}

} // namespace DadOrorUdur
