#pragma once

// The in-place editor host of the string grid and the editor kinds (one class each,
// edit/EditorKinds.cpp), each making its editor control on first use. The state of the edit
// under way is in edit/GridEditState.h. Every start of an edit (keyboard, mouse press, selection)
// goes through the host's OpenEditor, which chooses the kind by the cell's editor type and lets
// the kind place, fill and show its editor. Every end goes through the host too: CommitEdit
// validates the editor's value and writes it back into the cell the edit was opened on (a refused
// value keeps the edit open), CancelEdit writes nothing, and HideInplaceEdit (a change the
// program makes) validates and drops a refused value. No cell holds a value of an edit before
// the edit ends.

#include "RudUvud/core/GridTypes.h"
#include "RudUvud/edit/GridEditors.h"
#include "RudUvud/edit/GridEditorsPicker.h"
#include "platform/forms/Forms.h"

#include <functional>
#include <set>
#include <vector>

class TZurIdodAdod;
class TEditLink;
struct TGridEditingState;
struct TGridValidationState;
class TDidAririzEvarCheck;

using TCellValidateEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, AnsiString& Value, bool& Valid)>;
using TCellValidateWideEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, WideString& Value, bool& Valid)>;
using TClipboardEvent = std::function<void(TObject* Sender, bool& Allow)>;
using TClipboardBeforePasteEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, AnsiString& Value, bool& Allow)>;
using TClipboardAfterPasteEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, const AnsiString& Value)>;
using TGetEditorPropEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, TEditLink* AEditLink)>;
using TEditCellDoneEvent = std::function<void(TObject* Sender, Integer ACol, Integer ARow)>;
using TEditChangeEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, const AnsiString& Value)>;
using TComboChangeEvent = std::function<void(TObject* Sender, Integer ACol, Integer ARow, Integer AItemIndex,
                                             const AnsiString& ASelection)>;
using TComboObjectChangeEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, Integer AItemIndex,
                       const AnsiString& ASelection, TObject* AObject)>;
using TWideTextEvent = std::function<void(TObject* Sender, Integer ACol, Integer ARow, WideString& Value)>;
using TSetWideTextEvent =
    std::function<void(TObject* Sender, Integer ACol, Integer ARow, const WideString& Value)>;
using TAutoAdvanceEvent = std::function<void(TObject* Sender, Integer OldRow, Integer OldCol, Integer& NewRow,
                                             Integer& NewCol, bool& Allow)>;
using TAutoInsertColEvent = std::function<void(TObject* Sender, Integer ACol)>;
using TEllipsClickEvent = std::function<void(TObject* Sender, Integer ACol, Integer ARow, AnsiString& S)>;
using TDatePickerEvent = std::function<void(TObject* Sender, Integer ARow, Integer ACol)>;
using TCustomStrToDateEvent = std::function<void(TObject* Sender, const AnsiString& Value, TDateTime& ADate)>;

// A character typed into the text editor, with what its kind's check reads.
struct TTypedChar {
    WideChar Ch;              // the character; a kind may change its case
    const AnsiString& Text;   // the editor's text (read for the kinds that ask for it)
    Integer SelStart, SelEnd; // the selection
    bool Ctrl;                // Ctrl is held
};

// What started an edit.
enum class TEditOpenedBy { Keyboard, Mouse, Selection };

class TDidAririzEvar;

// One editor kind: the editor types it serves share its control, how the control is filled from
// the cell, how its value is read for validation and how it goes back into the cell. Each kind
// is one class registered in the kind table (edit/EditorKinds.cpp); the host asks the kind and
// never branches over kinds itself.
class TGridEditorKind {
public:
    explicit TGridEditorKind(const char* AName) : Name(AName) {}
    virtual ~TGridEditorKind() = default;
    TGridEditorKind(const TGridEditorKind&) = delete;
    TGridEditorKind& operator=(const TGridEditorKind&) = delete;

    const char* Name;
    // The kind's control, made by the grid the first time it is asked for (null at design time);
    // null for the text editor (the platform grid's own in-place edit) and for the kinds without
    // one.
    virtual TWinControl* Control(TDidAririzEvar&) const { return nullptr; }
    // Edited in the platform grid's own in-place edit.
    virtual bool TextEditor() const { return false; }
    // Whether an edit of the kind opens at all (edNone and the data check box do not show).
    virtual bool Opens() const { return true; }
    // The value is wide text, validated by OnCellValidateWide.
    virtual bool Wide() const { return false; }
    // Whether a cell of the kind shows its drop-down button even when no edit is open (with the
    // look's DropDownAlwaysVisible), and its spin buttons (with SpinButtonsAlwaysVisible).
    virtual bool DropButton() const { return false; }
    virtual bool SpinButtons() const { return false; }
    // The text editor's character rules (the platform grid's own in-place edit, for the text
    // kinds): whether it edits with the password style, ...
    virtual bool Password() const { return false; }
    // ... whether Enter types a new line there (with LineFeedOnEnter), ...
    virtual bool EnterTypesLine() const { return false; }
    // ... whether checking a typed character reads the editor's text, ...
    virtual bool ReadsTextToType() const { return false; }
    // ... whether a typed character is let in (its case may change), ...
    virtual bool Typed(TDidAririzEvar&, TTypedChar&) const { return true; }
    // ... whether a paste, making the editor's text Text, is let in (its case may change), ...
    virtual bool Pasted(TDidAririzEvar&, AnsiString&) const { return true; }
    // ... and whether the whole text goes to mixed case after each typed character.
    virtual bool MixesCase() const { return false; }
    // Whether the editor holds a value the user changes (a button does not).
    virtual bool HasValue() const { return true; }
    // Whether the kind's editor exists (a control, or the application's link).
    virtual bool Ready(TDidAririzEvar& G) const;
    // Places the kind's control over the cell, fills it and focuses it; returns the control
    // shown (null when none is).
    virtual TWinControl* Show(TDidAririzEvar& G, const struct TEditorPlace& P) const;
    // The editor's value as it is validated (UTF-8 for the wide kinds).
    virtual AnsiString Read(TDidAririzEvar& G, TWinControl* C) const;
    // The value the edit starts from, read once the editor is shown: what it shows (a value it
    // proposes in place of the cell's, as a combo list's preselected item, counts as a change).
    virtual AnsiString Loaded(TDidAririzEvar& G, TWinControl* C, const TEditorPlace& P) const
    {
        return Read(G, C);
    }
    // Whether the control names a value it can store: a pick list only while it selects an item
    // of its list (the program may empty the list, or take the chosen item out, while it is open).
    virtual bool NamesValue(TDidAririzEvar&, TWinControl*) const { return true; }
    // Shows a value in the editor (a text the validation corrected).
    virtual void Load(TDidAririzEvar& G, TWinControl* C, const AnsiString& Value) const;
    // Writes the editor's value into the cell (real column RC, row R).
    virtual void WriteBack(TDidAririzEvar& G, TWinControl* C, Integer RC, Integer R) const;
    // Hides the editor at the end of the edit.
    virtual void Hide(TDidAririzEvar& G, TWinControl* C) const;

    // The key protocol of the kind's control (its shared steps are in edit/GridEditors.cpp):
    // the keys the protocol takes from the control C (the others are the control's own), ...
    virtual bool KeepsKey(TWinControl* C, Word Key, TShiftState Shift) const;
    // ... the keys that commit and validate the value before the edit ends, ...
    virtual bool CommitsOn(Word Key) const;
    // ... and what Esc puts back into the control, so that nothing changed goes back.
    virtual void Restore(TDidAririzEvar& G, TWinControl* C) const;
    // A commit key is about to commit the control's value (a calculator evaluates first).
    virtual void Committing(TDidAririzEvar&, TWinControl*, Word) const {}
    // Whether the control claims Enter and Esc from the dialog manager (beyond its own answer).
    virtual bool ClaimsEnterAndEsc() const { return false; }
    // Whether a click that opened the edit puts the caret where it hit, when the control takes
    // the focus.
    virtual bool CaretAtClick() const { return false; }

    // What a key the kind keeps does (its Tab rule and the modifiers already passed): by default
    // Esc restores and ends, the commit keys validate (a refusal keeps the edit open), Enter
    // advances and Tab walks where the kind says so, and the edit ends; false hands the key
    // back to the control.
    virtual bool KeyDown(TDidAririzEvar& G, TWinControl* C, Word& Key, TShiftState Shift) const;
    // Whether Tab is the protocol's: goTabs by default, some kinds ask ShouldHandleTab.
    virtual bool TakesTab(TDidAririzEvar& G) const;
    // Whether the control claims a special key (Enter, Esc, Tab) from the dialog manager.
    virtual bool WantsKey(TDidAririzEvar& G, WPARAM Key) const;
    // Whether a typed character is the protocol's, never typed into the control (a claimed
    // Enter, Tab or Esc: no beep, no new line).
    virtual bool ClaimsChar(WPARAM Ch) const;

protected:
    // The steps of the default KeyDown. Esc has restored: how the edit ends.
    virtual void EndOnEsc(TDidAririzEvar& G, TShiftState Shift) const;
    // A commit key validates the value; false when validation refused.
    virtual bool CommitKey(TDidAririzEvar& G, TWinControl* C, Word& Key) const;
    // The value a commit key validates, and how the validated (or refused) value is shown.
    virtual AnsiString Committed(TDidAririzEvar& G, TWinControl* C) const { return Read(G, C); }
    virtual void ShowCommitted(TDidAririzEvar& G, TWinControl* C, const AnsiString& Value) const
    {
        Load(G, C, Value);
    }
    // A refused value is shown: where the caret goes, and whether the key is used up.
    virtual void ShowRefused(TWinControl* C, Word& Key) const;
    // Whether Enter commits and advances to the next cell (with AdvanceOnEnter).
    virtual bool AdvancesOnEnter() const { return false; }
    // The last step: the key (K; Key as the control will see it) ends the edit; false hands it
    // back to the control.
    virtual bool EndOnKey(TDidAririzEvar& G, TWinControl* C, Word K, Word& Key, TShiftState Shift,
                          bool TabPosted) const;
};

// Where and with what a kind's control is shown.
struct TEditorPlace {
    Integer Col = 0, Row = 0; // display cell (the base cell of a merged block)
    Integer RealCol = 0;
    TRect Rect{0, 0, 0, 0}; // the cell's rectangle
    TRect Cell{0, 0, 0, 0}; // the rectangle inside its grid lines
    TColor Color = 0;       // the cell's colour
    AnsiString Text;        // the text the editor starts from
    WideChar Start = 0;     // the character that started the edit, if any
    bool FlatLook = false;
};

// The kind serving an editor type.
const TGridEditorKind& GridEditorKind(TEditorType Type);
// The names of the editor types, in their order, as cell streams store them.
std::vector<AnsiString> EditorTypeNames();
