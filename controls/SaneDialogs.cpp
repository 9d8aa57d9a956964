/*
 * Builds two modal dialogs over a SANE device: one picks a device from a list, the other edits a
 * fixed set of scan options. Option values move as text: OptionText reads an option's current
 * value, and SetOptionText checks text against the option's type, size and constraint before
 * handing it to sane_control_option, returning a message on failure. The source dialog reads each
 * option's current value while it builds its rows. Its Scan button then writes every row in order,
 * stops at the first refusal and keeps the dialog open.
 */
#include "controls/SaneDialogs.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Guards.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sane_ui {

namespace {

// The options the source dialog offers, in the order it shows them.
const char* const DialogOptions[] = {"mode", "depth", "resolution", "tl-x", "tl-y", "br-x", "br-y"};

// Walks the descriptors from index 1 until sane_get_option_descriptor returns null, since SANE
// reserves option 0 for the option count. Returns the index of the first option named Name, or 0
// with D left null when none matches.
SANE_Int FindOption(SANE_Handle Device, const std::string& Name, const SANE_Option_Descriptor*& D)
{
    for (SANE_Int I = 1;; ++I) {
        D = sane_get_option_descriptor(Device, I);
        if (!D)
            return 0;
        if (D->name && Name == D->name)
            return I;
    }
}

// A whole number or a decimal number, all of Text, nothing else.
bool ParseNumber(const std::string& Text, bool Whole, double& Value)
{
    // strtoll and strtod skip leading blanks and read "" as 0 with End at the terminator, so
    // without this test " 5" and "" would both pass.
    if (Text.empty() || std::isspace(static_cast<unsigned char>(Text[0])))
        return false;
    char* End = nullptr;
    // Cleared so that an ERANGE seen below comes from this call only.
    errno = 0;
    if (Whole) {
        long long V = std::strtoll(Text.c_str(), &End, 10);
        // Rejects trailing text ("12abc" stops End at 'a') and anything beyond 32 bits
        // ("3000000000"), so the later cast to SANE_Word fits.
        if (errno != 0 || *End != '\0' || V < INT32_MIN || V > INT32_MAX)
            return false;
        Value = static_cast<double>(V);
        return true;
    }
    Value = std::strtod(Text.c_str(), &End);
    // isfinite rejects the "inf" and "nan" spellings that strtod accepts.
    return errno == 0 && *End == '\0' && std::isfinite(Value);
}

std::string NumberText(double V)
{
    char Buf[64];
    // Four significant digits with trailing zeros dropped: 1200 gives "1200" and 0.5 gives "0.5".
    // Combo items and the current value both pass through here, so their texts can be matched.
    std::snprintf(Buf, sizeof Buf, "%.4g", V);
    return Buf;
}

double WordValue(const SANE_Option_Descriptor* D, SANE_Word W)
{
    // FIXED words are 16.16 fixed point, so a word of 65536 reads as 1.0. INT and BOOL words are
    // used as they are.
    return D->type == SANE_TYPE_FIXED ? SANE_UNFIX(W) : static_cast<double>(W);
}

const char* UnitText(SANE_Unit Unit)
{
    switch (Unit) {
    case SANE_UNIT_PIXEL:
        return "pixels";
    case SANE_UNIT_BIT:
        return "bits";
    case SANE_UNIT_MM:
        return "mm";
    case SANE_UNIT_DPI:
        return "dpi";
    case SANE_UNIT_PERCENT:
        return "%";
    case SANE_UNIT_MICROSECOND:
        return "\xC2\xB5s";
    default:
        return "";
    }
}

// "1–1200 dpi" for a range, "" otherwise.
std::string RangeText(const SANE_Option_Descriptor* D)
{
    // Callers test for the empty result before adding the hint to a message.
    if (D->constraint_type != SANE_CONSTRAINT_RANGE || !D->constraint.range)
        return "";
    const SANE_Range* R = D->constraint.range;
    std::string Unit = UnitText(D->unit);
    // A FIXED range from 0 to SANE_FIX(215.9) in mm gives "0–215.9 mm".
    return NumberText(WordValue(D, R->min)) + "\xE2\x80\x93" + NumberText(WordValue(D, R->max)) +
           (Unit.empty() ? "" : " " + Unit);
}

} // namespace

// Returns true only after the device accepts the value. On false, Error holds a sentence that
// starts lowercase and has no final period, and the caller adds both.
bool SetOptionText(SANE_Handle Device, const std::string& Name, const std::string& Text, std::string& Error)
{
    const SANE_Option_Descriptor* D = nullptr;
    SANE_Int Index = FindOption(Device, Name, D);
    if (Index == 0) {
        Error = "the device has no option \"" + Name + "\"";
        return false;
    }
    // Inactive or unsettable options are turned away before any call to the device.
    if (!SANE_OPTION_IS_SETTABLE(D->cap) || !SANE_OPTION_IS_ACTIVE(D->cap)) {
        Error = "the option \"" + Name + "\" cannot be set now";
        return false;
    }
    SANE_Status St = SANE_STATUS_GOOD;
    SANE_Int Info = 0;
    if (D->type == SANE_TYPE_STRING) {
        // Membership is an exact, case-sensitive match. All choices are gathered along the way so
        // the error can list them.
        if (D->constraint_type == SANE_CONSTRAINT_STRING_LIST && D->constraint.string_list) {
            bool Listed = false;
            std::string Choices;
            for (const SANE_String_Const* S = D->constraint.string_list; *S; ++S) {
                Listed = Listed || Text == *S;
                Choices += std::string(Choices.empty() ? "" : ", ") + *S;
            }
            if (!Listed) {
                Error = "\"" + Text + "\" is not a value of \"" + Name + "\" (" + Choices + ")";
                return false;
            }
        }
        // D->size counts the terminating NUL, so a size of 8 allows at most 7 characters. A size
        // of zero or less takes no text at all.
        if (D->size <= 0 || Text.size() >= static_cast<std::size_t>(D->size)) {
            Error = "\"" + Text + "\" is too long for \"" + Name + "\"";
            return false;
        }
        // The buffer is zero-filled to the full option size, so the copied text is NUL-terminated.
        std::vector<char> Buf(static_cast<std::size_t>(D->size), '\0');
        std::memcpy(Buf.data(), Text.data(), Text.size());
        St = sane_control_option(Device, Index, SANE_ACTION_SET_VALUE, Buf.data(), &Info);
    } else if (D->type == SANE_TYPE_INT || D->type == SANE_TYPE_FIXED || D->type == SANE_TYPE_BOOL) {
        // Only single-word options are accepted here; arrays of words are refused.
        if (D->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
            Error = "the option \"" + Name + "\" holds several values and cannot be set from text";
            return false;
        }
        double V = 0;
        bool Whole = D->type != SANE_TYPE_FIXED;
        // BOOL takes yes, true, no or false, or the numbers 0 and 1. Any other number, such as
        // "2", falls into the error below.
        if (D->type == SANE_TYPE_BOOL && (Text == "yes" || Text == "true"))
            V = 1;
        else if (D->type == SANE_TYPE_BOOL && (Text == "no" || Text == "false"))
            V = 0;
        else if (!ParseNumber(Text, Whole, V) || (D->type == SANE_TYPE_BOOL && V != 0 && V != 1)) {
            Error = "\"" + Text + "\" is not " +
                    (D->type == SANE_TYPE_BOOL ? "yes or no"
                     : Whole                   ? "a whole number"
                                               : "a number") +
                    " for \"" + Name + "\"";
            return false;
        }
        // A fixed-point value holds less than 32768 either way.
        const bool Representable = D->type != SANE_TYPE_FIXED || std::fabs(V) < 32767.0;
        SANE_Word W = !Representable               ? 0
                      : D->type == SANE_TYPE_FIXED ? SANE_FIX(V)
                                                   : static_cast<SANE_Word>(V);
        if (!Representable) {
            Error = Text + " is outside the range of \"" + Name + "\"" +
                    (RangeText(D).empty() ? "" : " (" + RangeText(D) + ")");
            return false;
        }
        // Comparing raw words works for FIXED as well, because scaling keeps the order. For a
        // maximum of SANE_FIX(215.9), the text "300" becomes SANE_FIX(300), which is larger, so it
        // is refused.
        if (D->constraint_type == SANE_CONSTRAINT_RANGE && D->constraint.range) {
            const SANE_Range* R = D->constraint.range;
            if (W < R->min || W > R->max) {
                Error = Text + " is outside the range of \"" + Name + "\" (" + RangeText(D) + ")";
                return false;
            }
        } else if (D->constraint_type == SANE_CONSTRAINT_WORD_LIST && D->constraint.word_list) {
            const SANE_Word* L = D->constraint.word_list;
            bool Listed = false;
            std::string Choices;
            // word_list[0] holds the count and the values follow at 1..count. FIXED text must
            // convert to exactly a listed word.
            for (SANE_Word I = 1; I <= L[0]; ++I) {
                Listed = Listed || L[I] == W;
                Choices += (Choices.empty() ? "" : ", ") + NumberText(WordValue(D, L[I]));
            }
            if (!Listed) {
                Error = Text + " is not a value of \"" + Name + "\" (" + Choices + ")";
                return false;
            }
        }
        St = sane_control_option(Device, Index, SANE_ACTION_SET_VALUE, &W, &Info);
    } else {
        Error = "the option \"" + Name + "\" takes no value";
        return false;
    }
    if (St != SANE_STATUS_GOOD) {
        // sane_strstatus supplies the device's reason for the refusal.
        Error = "the device refused \"" + Name + "\" = \"" + Text + "\": " + sane_strstatus(St);
        return false;
    }
    return true;
}

// Returns "" for an inactive option, a failed read, a multi-word option or a type without a value.
// An empty result therefore cannot be told apart from an empty string value.
std::string OptionText(SANE_Handle Device, SANE_Int Index)
{
    const SANE_Option_Descriptor* D = sane_get_option_descriptor(Device, Index);
    if (!D || !SANE_OPTION_IS_ACTIVE(D->cap))
        return "";
    if (D->type == SANE_TYPE_STRING && D->size > 0) {
        // The extra byte keeps the result NUL-terminated even when the device fills all D->size
        // bytes.
        std::vector<char> Buf(static_cast<std::size_t>(D->size) + 1, '\0');
        if (sane_control_option(Device, Index, SANE_ACTION_GET_VALUE, Buf.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return "";
        return Buf.data();
    }
    if ((D->type == SANE_TYPE_INT || D->type == SANE_TYPE_FIXED || D->type == SANE_TYPE_BOOL) &&
        D->size == static_cast<SANE_Int>(sizeof(SANE_Word))) {
        SANE_Word W = 0;
        if (sane_control_option(Device, Index, SANE_ACTION_GET_VALUE, &W, nullptr) != SANE_STATUS_GOOD)
            return "";
        // A BOOL reads back as "1" or "0".
        return NumberText(WordValue(D, W));
    }
    return "";
}

namespace {

// The name of the dialog's control for an option: the option's name with '-' as '_'.
std::string ControlName(std::string Option)
{
    // For example, "tl-x" becomes "tl_x".
    for (char& C : Option)
        if (C == '-')
            C = '_';
    return Option;
}

// Pixel layout shared by both dialogs.
constexpr Integer Margin = 12, Gap = 8, ButtonW = 80, ButtonH = 25, RowH = 24;

TButton* AddButton(TForm* Form, const char* Name, const char* Caption, Integer X, Integer Y)
{
    auto* B = New<TButton>(Form);
    B->SetName(Name);
    B->SetCaption(Caption);
    B->SetBounds(X, Y, ButtonW, ButtonH);
    B->SetParent(Form);
    return B;
}

TForm* NewDialog(const char* Name, const char* Caption, Integer ClientW, Integer ClientH)
{
    // Callers wrap the returned form in TOwned.
    TForm* Form = New<TForm>(Application);
    Form->SetName(Name);
    Form->SetBorderStyle(bsDialog);
    Form->SetPosition(poScreenCenter);
    Form->SetCaption(Caption);
    Form->SetClientWidth(ClientW);
    Form->SetClientHeight(ClientH);
    return Form;
}

} // namespace

// Returns the chosen index into Devices, or -1 when the dialog is cancelled. A Default outside
// Devices preselects the first entry.
int ChooseDevice(const std::vector<TDeviceEntry>& Devices, int Default)
{
    const Integer ListW = 360, ListH = 160;
    TOwned<TForm> Form(
        NewDialog("SaneSelectDialog", "Select Source", Margin * 2 + ListW, Margin * 3 + ListH + ButtonH));
    auto* List = New<TListBox>(Form.get());
    List->SetName("Sources");
    List->SetBounds(Margin, Margin, ListW, ListH);
    List->SetParent(Form.get());
    for (const TDeviceEntry& E : Devices) {
        std::string Line = E.Name;
        // Vendor and model are joined by a space only when both are present. Each line reads "name
        // — vendor model".
        std::string Model = E.Vendor + (E.Vendor.empty() || E.Model.empty() ? "" : " ") + E.Model;
        if (!Model.empty())
            Line += " \xE2\x80\x94 " + Model;
        List->Items()->Add(Line);
    }
    List->SetItemIndex(Default >= 0 && Default < static_cast<int>(Devices.size()) ? Default : 0);
    const Integer Y = Margin * 2 + ListH;
    // Cancel lines up with the list's right edge, and Select sits one gap to its left.
    TButton* Select = AddButton(Form.get(), "Select", "Select", Margin + ListW - 2 * ButtonW - Gap, Y);
    Select->SetModalResult(mrOk);
    Select->SetDefault(true);
    TButton* Cancel = AddButton(Form.get(), "Cancel", "Cancel", Margin + ListW - ButtonW, Y);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    TForm* F = Form.get();
    // A double-click closes with OK only when an item is selected.
    List->OnDblClick = [F, List](TObject*) {
        if (List->ItemIndex() >= 0)
            F->SetModalResult(mrOk);
    };
    Form->SetActiveControl(List);
    if (Form->ShowModal() != mrOk)
        return -1;
    return List->ItemIndex();
}

// Returns true only when Scan has set every row and closed the dialog. Options that are missing,
// inactive or unsettable get no row, so the dialog can show fewer rows than DialogOptions lists.
bool RunSourceDialog(SANE_Handle Device, const std::string& DeviceName)
{
    // Choice tells the Scan handler whether Control is a combo box or an edit, which decides the
    // cast it uses.
    struct TRow {
        std::string Name;
        TWinControl* Control = nullptr;
        bool Choice = false;
    };
    std::vector<TRow> Rows;
    const Integer LabelW = 150, FieldW = 170, HintW = 110;
    const Integer ClientW = Margin * 2 + LabelW + Gap + FieldW + Gap + HintW;
    TOwned<TForm> Form(
        NewDialog("SaneSourceDialog", ("Scan \xE2\x80\x94 " + DeviceName).c_str(), ClientW, 100));
    Integer Y = Margin;
    for (const char* Name : DialogOptions) {
        const SANE_Option_Descriptor* D = nullptr;
        SANE_Int Index = FindOption(Device, Name, D);
        if (Index == 0 || !SANE_OPTION_IS_ACTIVE(D->cap) || !SANE_OPTION_IS_SETTABLE(D->cap))
            continue;
        // The current value is read first so that a combo can preselect it and an edit can show
        // it.
        std::string Current = OptionText(Device, Index);
        auto* Label = New<TLabel>(Form.get());
        Label->SetCaption(std::string(D->title && *D->title ? D->title : Name) + ":");
        Label->SetBounds(Margin, Y + 4, LabelW, RowH - 4);
        Label->SetParent(Form.get());
        TRow Row;
        Row.Name = Name;
        bool StringList = D->constraint_type == SANE_CONSTRAINT_STRING_LIST && D->constraint.string_list;
        bool WordList = D->constraint_type == SANE_CONSTRAINT_WORD_LIST && D->constraint.word_list;
        // List-constrained options get a fixed drop-down. All others get a free edit with the
        // range hint beside it.
        if (StringList || WordList) {
            auto* Combo = New<TComboBox>(Form.get());
            Combo->SetName(ControlName(Name));
            Combo->SetParent(Form.get());
            Combo->SetStyle(csDropDownList);
            Combo->SetBounds(Margin + LabelW + Gap, Y, FieldW, RowH);
            if (StringList)
                for (const SANE_String_Const* S = D->constraint.string_list; *S; ++S)
                    Combo->Items()->Add(*S);
            else
                for (SANE_Word I = 1; I <= D->constraint.word_list[0]; ++I)
                    Combo->Items()->Add(NumberText(WordValue(D, D->constraint.word_list[I])));
            // IndexOf gives -1 when Current is not an item, for instance after a failed read. The
            // combo is then left unselected and its row is skipped by Scan.
            Combo->SetItemIndex(Combo->Items()->IndexOf(Current));
            Row.Control = Combo;
            Row.Choice = true;
        } else {
            auto* Edit = New<TEdit>(Form.get());
            Edit->SetName(ControlName(Name));
            Edit->SetParent(Form.get());
            Edit->SetBounds(Margin + LabelW + Gap, Y, FieldW, RowH);
            Edit->SetText(Current);
            Row.Control = Edit;
            auto* Hint = New<TLabel>(Form.get());
            Hint->SetCaption(RangeText(D));
            Hint->SetBounds(Margin + LabelW + Gap + FieldW + Gap, Y + 4, HintW, RowH - 4);
            Hint->SetParent(Form.get());
        }
        Rows.push_back(Row);
        Y += RowH + Gap;
    }
    Y += Gap;
    TButton* Scan = AddButton(Form.get(), "Scan", "Scan", ClientW - Margin - 2 * ButtonW - Gap, Y);
    // Scan has no modal result; only its handler closes the dialog, so a refused value keeps it
    // open.
    Scan->SetDefault(true);
    TButton* Cancel = AddButton(Form.get(), "Cancel", "Cancel", ClientW - Margin - ButtonW, Y);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    Form->SetClientHeight(Y + ButtonH + Margin);
    TForm* F = Form.get();
    // Scan sets every value first; one the device cannot take keeps the dialog open.
    Scan->OnClick = [F, Device, &Rows](TObject*) {
        // Rows are written in DialogOptions order, and values set before a refusal stay on the
        // device.
        for (const TRow& Row : Rows) {
            std::string Text = Row.Choice ? static_cast<TComboBox*>(Row.Control)->Text()
                                          : static_cast<TEdit*>(Row.Control)->Text();
            // An unselected combo leaves that option as the device has it.
            if (Row.Choice && Text.empty())
                continue;
            std::string Error;
            if (!SetOptionText(Device, Row.Name, Text, Error)) {
                // Every false return from SetOptionText fills Error, so its first character exists
                // to capitalize.
                Error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Error[0])));
                MessageDlg(Error + ".", mtError, TMsgDlgButtons{mbOK}, 0);
                if (Row.Control->CanFocus())
                    Row.Control->SetFocus();
                return;
            }
        }
        F->SetModalResult(mrOk);
    };
    return Form->ShowModal() == mrOk;
}

} // namespace sane_ui
