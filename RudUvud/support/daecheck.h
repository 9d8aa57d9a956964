#pragma once

// Cell checkers: the interface through which a grid corrects cell texts and marks errors in them,
// and a ready-made checker that capitalises sentences.

#include "platform/rtl/Components.h"

class TDidAririzEvarCheck : public TComponent {
public:
    explicit TDidAririzEvarCheck(TComponent* AOwner) : TComponent(AOwner) {}

    bool GotoCell() const { return FGotoCell; }
    void SetGotoCell(bool Value) { FGotoCell = Value; }
    bool AutoCorrect() const { return FAutoCorrect; }
    void SetAutoCorrect(bool Value) { FAutoCorrect = Value; }
    bool AutoMarkError() const { return FAutoMarkError; }
    void SetAutoMarkError(bool Value) { FAutoMarkError = Value; }
    bool UseCorrect() const { return FUseCorrect; }
    void SetUseCorrect(bool Value) { FUseCorrect = Value; }
    bool UseMarkError() const { return FUseMarkError; }
    void SetUseMarkError(bool Value) { FUseMarkError = Value; }

    // The text to store in the cell, with its errors marked; the base returns S.
    virtual AnsiString MarkError(Integer ACol, Integer ARow, const AnsiString& S);
    // The corrected text; the base returns S.
    virtual AnsiString Correct(Integer ACol, Integer ARow, const AnsiString& S);
    virtual void StartCheck() {}
    virtual void StopCheck() {}

private:
    bool FGotoCell = false, FAutoCorrect = false, FAutoMarkError = false, FUseCorrect = false,
         FUseMarkError = false;
};

// Capitalises the first letter of the text and of every sentence after ". ", "! " or "? ".
class TCapitalCheck : public TDidAririzEvarCheck {
public:
    using TDidAririzEvarCheck::TDidAririzEvarCheck;
    AnsiString Correct(Integer ACol, Integer ARow, const AnsiString& S) override;
};

// S with the first occurrence of OldPattern replaced; S when there is none.
AnsiString ReplaceOnce(const AnsiString& S, const AnsiString& OldPattern, const AnsiString& NewPattern);

namespace daecheck {
// The text routines checkers build on. Positions are 1-based; 0 means none.

// The position of SubStr in S, also left in P.
Integer CheckVarPos(const AnsiString& SubStr, const AnsiString& S, Integer& P);
// The visible text of the HTML text S: "<BR>" and "<HR>" (any case) become CR LF, every other
// tag goes, entities stay as they are. A '<' that is never closed drops the rest of the text.
AnsiString CheckStripHTML(const AnsiString& S);
// The position in S of SubStr, searched after the first Offset characters of S (without
// CaseSensitive only a to z are case-blind), also left in P.
Integer CheckPosFrom(const AnsiString& SubStr, const AnsiString& S, Integer Offset, Integer& P,
                     bool CaseSensitive);
// The position in the HTML text S of its N-th visible character as CheckStripHTML counts them;
// a tag right before that character gives the position of its '<'. One past the end for the
// character after the last, 0 beyond.
Integer CheckHTMLPos(const AnsiString& S, Integer N);

// Wraps each match of H in the visible text of S in "<Tag>" and "</Tag>", a match that follows
// the previous one directly included. Without DoCase only a to z are case-blind. An empty H
// leaves S alone.
AnsiString HiLight(const AnsiString& S, const AnsiString& H, const AnsiString& Tag, bool DoCase);
} // namespace daecheck
