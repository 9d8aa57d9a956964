#pragma once

#include "app/Glyphs.h"
#include "controls/ZevButton.h"
#include "platform/forms/ActnList.h"

#include <cstdint>
#include <limits>

// Creates an action owned by Owner in List, named and captioned, with its hint (left unset when
// null), shortcut and handler (none when empty). The windows of the program build their key
// commands this way.
inline TAction* MakeFormAction(TComponent* Owner, TActionList* List, const char* Name, const char* Caption,
                               const char* Hint, TShortCut Key, TNotifyEvent OnExecute)
{
    auto* A = New<TAction>(Owner);
    A->SetName(Name);
    A->SetActionList(List);
    A->SetCaption(Caption);
    if (Hint)
        A->SetHint(Hint);
    A->SetShortCut(Key);
    if (OnExecute)
        A->OnExecute = std::move(OnExecute);
    return A;
}

// The program's push button, owned by Owner and shown on Parent: the csNeoDesert scheme with its
// gradient and hot tracking, a transparent glyph 4 pixels from the caption, and Action when given.
inline TZevButton* MakeFormButton(TComponent* Owner, TWinControl* Parent, const char* Name,
                                  TAction* Action = nullptr)
{
    auto* B = New<TZevButton>(Owner);
    B->SetName(Name);
    B->SetParent(Parent);
    B->SetColorScheme(csNeoDesert);
    B->SetGradient(true);
    B->SetHotTrack(true);
    B->SetTransparentGlyph(true);
    B->SetSpacing(4);
    if (Action)
        B->SetAction(Action);
    return B;
}

// The same with the program's glyph of Kind above the caption.
inline TZevButton* MakeGlyphButton(TComponent* Owner, TWinControl* Parent, const char* Name, TAction* Action,
                                   TGlyphKind Kind)
{
    auto* B = MakeFormButton(Owner, Parent, Name);
    B->SetLayout(blGlyphTop);
    SetButtonGlyph(B, Kind);
    B->SetAction(Action);
    return B;
}

// The whole number an entry box holds, by the program's one rule for typed numbers: optional
// blanks, an optional sign, decimal digits, optional blanks. Nothing else is a number here (no
// hexadecimal "$10", "0x10" or "x10", no inner blanks); false also when the value lies outside
// Min..Max.
inline bool TryEntryNumber(const AnsiString& Text, std::int64_t& Value,
                           std::int64_t Min = std::numeric_limits<std::int32_t>::min(),
                           std::int64_t Max = std::numeric_limits<std::int32_t>::max())
{
    std::size_t I = 0, End = Text.size();
    while (I < End && (Text[I] == ' ' || Text[I] == '\t'))
        ++I;
    while (End > I && (Text[End - 1] == ' ' || Text[End - 1] == '\t'))
        --End;
    const bool Negative = I < End && Text[I] == '-';
    if (I < End && (Text[I] == '-' || Text[I] == '+'))
        ++I;
    if (I == End)
        return false;
    // Accumulated as a negative number, whose range holds the most negative value too.
    std::int64_t V = 0;
    for (; I < End; ++I) {
        if (Text[I] < '0' || Text[I] > '9')
            return false;
        const int Digit = Text[I] - '0';
        if (V < (std::numeric_limits<std::int64_t>::min() + Digit) / 10)
            return false;
        V = V * 10 - Digit;
    }
    if (!Negative) {
        if (V == std::numeric_limits<std::int64_t>::min())
            return false;
        V = -V;
    }
    if (V < Min || V > Max)
        return false;
    Value = V;
    return true;
}

inline bool TryEntryNumber(const AnsiString& Text, Integer& Value)
{
    std::int64_t V = 0;
    if (!TryEntryNumber(Text, V))
        return false;
    Value = Integer(V);
    return true;
}
