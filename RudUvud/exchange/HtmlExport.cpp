// The HTML table export: a style sheet of numbered classes, merged blocks as spans, cell pictures
// as JPEG files beside the document, header and footer files around the table, and the same
// table on the clipboard. Plain cell text is always escaped; only mini-HTML cells (text the grid
// itself renders as markup) pass through as markup.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/exchange/CsvCodec.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/forms/Clipbrd.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Jpeg.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Colors.h"
#include "platform/win/ShellExecute.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

constexpr TColor NotSet = static_cast<TColor>(0x7FFFFFFF);

// Text as it may go into a page: valid UTF-8 of characters a document may hold. A byte that
// starts no valid sequence (a cut, overlong or surrogate sequence, a code point past U+10FFFF),
// a control character other than tab, line feed and carriage return (NUL among them, which ends
// the clipboard's HTML block for its readers) and the non-characters U+FFFE and U+FFFF become
// U+FFFD, so an XHTML page stays well-formed whatever a cell holds.
AnsiString PageText(const AnsiString& S)
{
    static const char Replacement[] = "\xEF\xBF\xBD";
    AnsiString Out;
    Out.reserve(S.size());
    const std::size_t N = S.size();
    for (std::size_t I = 0; I < N;) {
        const unsigned char C = static_cast<unsigned char>(S[I]);
        if (C < 0x80) {
            if (C < 0x20 && C != '\t' && C != '\n' && C != '\r')
                Out += Replacement;
            else
                Out += static_cast<char>(C);
            ++I;
            continue;
        }
        std::size_t Len = 0;
        unsigned long Code = 0, Min = 0;
        if (C >= 0xC2 && C <= 0xDF) {
            Len = 2;
            Code = C & 0x1F;
            Min = 0x80;
        } else if (C >= 0xE0 && C <= 0xEF) {
            Len = 3;
            Code = C & 0x0F;
            Min = 0x800;
        } else if (C >= 0xF0 && C <= 0xF4) {
            Len = 4;
            Code = C & 0x07;
            Min = 0x10000;
        }
        bool Valid = Len > 0 && I + Len <= N;
        for (std::size_t K = 1; Valid && K < Len; ++K) {
            const unsigned char T = static_cast<unsigned char>(S[I + K]);
            Valid = (T & 0xC0) == 0x80;
            Code = (Code << 6) | (T & 0x3F);
        }
        Valid = Valid && Code >= Min && Code <= 0x10FFFF && !(Code >= 0xD800 && Code <= 0xDFFF) &&
                Code != 0xFFFE && Code != 0xFFFF;
        if (!Valid) {
            Out += Replacement;
            ++I;
            continue;
        }
        Out.append(S, I, Len);
        I += Len;
    }
    return Out;
}

// The escaper of an attribute value (and of element text where no more is asked): page text with
// '&', '<', '>', '"' and '\'' as references, tabs and line breaks as numeric references so a
// value keeps them as written.
AnsiString Escape(const AnsiString& S)
{
    const AnsiString T = PageText(S);
    AnsiString Out;
    Out.reserve(T.size());
    for (char C : T) {
        switch (C) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        case '\'':
            Out += "&#39;";
            break;
        case '\t':
            Out += "&#9;";
            break;
        case '\n':
            Out += "&#10;";
            break;
        case '\r':
            Out += "&#13;";
            break;
        default:
            Out += C;
        }
    }
    return Out;
}

// The escaper of a value in the style sheet: a font family name of letters, digits, blanks, '-'
// and '_' as it is (as styles have always been written), any other name a quoted string whose
// quote, backslash, markup characters and controls are hexadecimal escapes, so that no name ends
// its declaration, its rule or the style element, in HTML or in XHTML.
AnsiString CssValue(const AnsiString& S)
{
    const AnsiString T = PageText(S);
    const bool Plain = std::all_of(T.begin(), T.end(), [](char C) {
        return std::isalnum(static_cast<unsigned char>(C)) || C == ' ' || C == '-' || C == '_';
    });
    if (Plain)
        return T;
    AnsiString Out = "\"";
    for (char C : T) {
        const unsigned char U = static_cast<unsigned char>(C);
        if (U < 0x20 || U == 0x7F || C == '"' || C == '\\' || C == '<' || C == '>' || C == '&' || C == '\'') {
            static const char Hex[] = "0123456789ABCDEF";
            Out += '\\';
            if (U >= 0x10)
                Out += Hex[U >> 4];
            Out += Hex[U & 0xF];
            Out += ' ';
        } else {
            Out += C;
        }
    }
    Out += '"';
    return Out;
}

// The escaper of element text: page text with '&', '<', '>' and '"' as references (and, with
// Named, the accented letters and signs as named entities), blanks non-breaking with NonBreaking,
// and every carriage return a line break.
AnsiString ElementText(const AnsiString& S, bool Named, bool NonBreaking, bool XHTML)
{
    const AnsiString T = PageText(S);
    AnsiString Out;
    if (Named) {
        Out = FixMarkup(T);
    } else {
        Out.reserve(T.size());
        for (char C : T)
            Out += C == '&'   ? AnsiString("&amp;")
                   : C == '<' ? AnsiString("&lt;")
                   : C == '>' ? AnsiString("&gt;")
                   : C == '"' ? AnsiString("&quot;")
                              : AnsiString(1, C);
    }
    if (NonBreaking)
        Out = XHTML ? StringReplace(Out, " ", "&#160;", rfReplaceAll) : FixNonBreaking(Out);
    return StringReplace(Out, "\r", XHTML ? "<br />" : "<br>", rfReplaceAll);
}

// Entity references of an attribute value replaced by their characters, as a browser reads the
// value before it looks at the address in it ("java&#115;cript:" is "javascript:"). Characters
// beyond ASCII and unknown names only need to be told apart from ASCII letters here, so they
// become '?'.
AnsiString DecodeEntities(const AnsiString& V)
{
    static const struct {
        const char* Name;
        char C;
    } Named[] = {{"amp", '&'},   {"lt", '<'},   {"gt", '>'},       {"quot", '"'}, {"apos", '\''},
                 {"colon", ':'}, {"tab", '\t'}, {"newline", '\n'}, {"sol", '/'},  {"nbsp", ' '}};
    AnsiString Out;
    for (std::size_t I = 0; I < V.size();) {
        if (V[I] != '&') {
            Out += V[I++];
            continue;
        }
        std::size_t J = I + 1;
        unsigned long Code = 0;
        bool Digits = false;
        if (J < V.size() && V[J] == '#') {
            ++J;
            const bool Hex = J < V.size() && (V[J] == 'x' || V[J] == 'X');
            J += Hex ? 1 : 0;
            while (J < V.size() && (Hex ? std::isxdigit(static_cast<unsigned char>(V[J]))
                                        : std::isdigit(static_cast<unsigned char>(V[J])))) {
                Code = std::min<unsigned long>(
                    Code * (Hex ? 16 : 10) +
                        (std::isdigit(static_cast<unsigned char>(V[J]))
                             ? V[J] - '0'
                             : (std::toupper(static_cast<unsigned char>(V[J])) - 'A' + 10)),
                    0x110000);
                Digits = true;
                ++J;
            }
            if (!Digits) {
                Out += V[I++];
                continue;
            }
            Out += Code < 0x80 ? static_cast<char>(Code) : '?';
        } else {
            while (J < V.size() && std::isalnum(static_cast<unsigned char>(V[J])))
                ++J;
            const AnsiString Name = LowerCase(V.substr(I + 1, J - I - 1));
            char C = 0;
            for (const auto& N : Named)
                if (Name == N.Name)
                    C = N.C;
            if (Name.empty()) {
                Out += V[I++];
                continue;
            }
            Out += C ? C : '?';
        }
        I = J < V.size() && V[J] == ';' ? J + 1 : J;
    }
    return Out;
}

// Whether an address may go into a page: one without a scheme (a relative address), or one of
// the schemes that only name a place (the web, mail, files, and the grid's own picture sources).
// The value is read as a browser reads it: entities decoded, leading blanks and control
// characters skipped, tabs and line breaks inside dropped, letters in any case.
bool SafeAddress(const AnsiString& Value)
{
    static const char* const Schemes[] = {"http", "https", "ftp", "mailto", "file", "idx", "ssys", "lsys"};
    const AnsiString D = DecodeEntities(Value);
    AnsiString A;
    for (char C : D) {
        const unsigned char U = static_cast<unsigned char>(C);
        if ((U <= ' ' && A.empty()) || C == '\t' || C == '\n' || C == '\r')
            continue;
        A += C;
    }
    std::size_t K = 0;
    while (K < A.size() &&
           (std::isalnum(static_cast<unsigned char>(A[K])) || A[K] == '+' || A[K] == '-' || A[K] == '.'))
        ++K;
    if (K == 0 || K == A.size() || A[K] != ':')
        return true; // no scheme: a relative address
    const AnsiString Scheme = LowerCase(A.substr(0, K));
    for (const char* S : Schemes)
        if (Scheme == S)
            return true;
    return false;
}

// An address as it goes into the page: written with every '&' escaped, so a browser reads
// exactly this text; it must pass as written and with its character references decoded.
bool AddressAllowed(const AnsiString& Value)
{
    return SafeAddress(Value) && SafeAddress(StringReplace(Value, "&", "&amp;", rfReplaceAll));
}

// The tags of the grid's mini-HTML language, by the name written after '<' or "</": the kind the
// grid's reader gives an opening and a closing tag of that name, and the element that stands for
// it in a page (none for the tags that only change how the grid draws: shadows, highlights,
// error marks, indents, rotation, blinking, the cell's background and form controls).
struct TMiniTag {
    const char* Name;
    THTMLTag Open;
    THTMLTag Close;
    const char* Element;
    bool Void;
};

const TMiniTag MiniTags[] = {
    {"A", htA, htEndA, "a", false},
    {"B", htB, htEndB, "b", false},
    {"I", htI, htEndI, "i", false},
    {"U", htU, htEndU, "u", false},
    {"S", htS, htEndS, "s", false},
    {"SUB", htSUB, htEndSUBSUP, "sub", false},
    {"SUP", htSUP, htEndSUBSUP, "sup", false},
    {"FONT", htFONT, htEndFONT, "font", false},
    {"P", htP, htEndP, "p", false},
    {"UL", htUL, htEndUL, "ul", false},
    {"LI", htLI, htEndLI, "li", false},
    {"BR", htBR, htUnknown, "br", true},
    {"HR", htHR, htUnknown, "hr", true},
    {"IMG", htIMG, htUnknown, "img", true},
    {"SHAD", htSHAD, htEndSHAD, nullptr, false},
    {"Z", htZ, htEndZ, nullptr, false},
    {"HI", htHI, htEndHI, nullptr, false},
    {"E", htE, htEndE, nullptr, false},
    {"IND", htIND, htUnknown, nullptr, true},
    {"R", htR, htEndR, nullptr, false},
    {"BL", htBL, htEndColor, nullptr, false},
    {"BLINK", htBL, htEndColor, nullptr, false},
    {"BODY", htBODY, htEndColor, nullptr, true},
    {"CONTROL", htCONTROL, htUnknown, nullptr, true},
};

// The tag of the language that Tag (a whole tag from '<' through '>') is, and whether it closes;
// nullptr for anything else: a name the language does not have, or one the grid's reader takes
// for another tag.
const TMiniTag* MiniTagOf(const AnsiString& Tag, bool& Closing)
{
    if (Tag.size() < 3 || Tag.back() != '>')
        return nullptr;
    Closing = Tag[1] == '/';
    std::size_t I = Closing ? 2 : 1;
    const std::size_t Start = I;
    while (I < Tag.size() && std::isalnum(static_cast<unsigned char>(Tag[I])))
        ++I;
    const AnsiString Name = UpperCase(Tag.substr(Start, I - Start));
    // A closing tag carries nothing after its name.
    if (Closing && Tag.find_first_not_of(" \t", I) != Tag.size() - 1)
        return nullptr;
    const THTMLTag Kind = HTMLTagKind(Tag);
    for (const TMiniTag& T : MiniTags)
        if (Name == T.Name && Kind == (Closing ? T.Close : T.Open) && Kind != htUnknown)
            return &T;
    return nullptr;
}

bool IsURLChar(char C)
{
    return static_cast<unsigned char>(C) > ' ' && C != '<' && C != '>' && C != '"' && C != '\'';
}

// The first address in T (a cell's text, or a text run of its markup) to show as a link: the
// part [A, B) of T, its label starting at Label (A for the whole address, else after its marker).
// A link is made of text, never of markup already written: an address is found in what the cell
// shows, and written by the page's escapers. Only addresses whose scheme names a place count
// ("javascript://" followed by an encoded line break runs as a script).
bool FindLink(const AnsiString& T, bool Full, std::size_t& A, std::size_t& B, std::size_t& Label)
{
    std::size_t Marker = T.find("://"), MarkerLen = 3;
    const bool Scheme = Marker != AnsiString::npos;
    if (!Scheme) {
        Marker = T.find("mailto:");
        MarkerLen = 7;
        if (Marker == AnsiString::npos)
            return false;
    }
    A = Marker;
    if (Scheme) {
        while (A > 0 && (std::isalnum(static_cast<unsigned char>(T[A - 1])) || T[A - 1] == '+' ||
                         T[A - 1] == '-' || T[A - 1] == '.'))
            --A;
        if (!SafeAddress(T.substr(A, Marker - A + 1)))
            return false;
    }
    B = Marker + MarkerLen;
    // A run's own entities end an address as the blank or bracket they stand for does.
    while (B < T.size() && IsURLChar(T[B]) && T.compare(B, 6, "&nbsp;") != 0 &&
           T.compare(B, 4, "&lt;") != 0 && T.compare(B, 4, "&gt;") != 0)
        ++B;
    Label = Full ? A : Marker + MarkerLen;
    return AddressAllowed(T.substr(A, B - A));
}

// A text run of the grid's markup as page text: the run's own entities ("&nbsp;", "&lt;",
// "&gt;") as the grid shows them, everything else escaped.
void WriteRun(AnsiString& Out, const AnsiString& Run, bool XHTML)
{
    for (std::size_t I = 0; I < Run.size();) {
        if (Run.compare(I, 6, "&nbsp;") == 0) {
            Out += XHTML ? "&#160;" : "&nbsp;";
            I += 6;
        } else if (Run.compare(I, 4, "&lt;") == 0 || Run.compare(I, 4, "&gt;") == 0) {
            Out += Run.substr(I, 4);
            I += 4;
        } else {
            const char C = Run[I++];
            Out += C == '&'   ? AnsiString("&amp;")
                   : C == '<' ? AnsiString("&lt;")
                   : C == '>' ? AnsiString("&gt;")
                   : C == '"' ? AnsiString("&quot;")
                              : AnsiString(1, C);
        }
    }
}

void WriteAttribute(AnsiString& Out, const char* Name, const AnsiString& Value)
{
    Out += AnsiString(" ") + Name + "=\"" + Escape(Value) + "\"";
}

// The start tag that stands for an opening tag of the language: its element with those of the
// tag's attributes (as the grid's reader reads them) that the element has in a page, each value
// escaped and each address one of the allowed schemes. Empty when nothing stands for it (an
// image without an allowed source, which is then written as text).
AnsiString StartTag(const TMiniTag& T, const AnsiString& Tag, bool XHTML)
{
    AnsiString Out = AnsiString("<") + T.Element;
    switch (T.Open) {
    case htA: {
        const AnsiString Href = HTMLAttribute(Tag, "HREF", true);
        if (!Href.empty() && AddressAllowed(Href))
            WriteAttribute(Out, "href", Href);
        const AnsiString Title = HTMLAttribute(Tag, "TITLE", true);
        if (!Title.empty())
            WriteAttribute(Out, "title", Title);
        break;
    }
    case htIMG: {
        const AnsiString Src = HTMLAttribute(Tag, "SRC", true);
        if (Src.empty() || !AddressAllowed(Src))
            return AnsiString();
        WriteAttribute(Out, "src", Src);
        const AnsiString Alt = HTMLAttribute(Tag, "ALT", true);
        if (!Alt.empty() || XHTML)
            WriteAttribute(Out, "alt", Alt);
        for (const char* Size : {"WIDTH", "HEIGHT"}) {
            Integer N = 0;
            if (HTMLReadNumber(HTMLAttribute(Tag, Size, false), N) && N > 0)
                WriteAttribute(Out, Size[0] == 'W' ? "width" : "height", std::to_string(N));
        }
        break;
    }
    case htFONT: {
        const AnsiString Face = HTMLAttribute(Tag, "FACE", true);
        if (!Face.empty())
            WriteAttribute(Out, "face", Face);
        TColor Color = 0;
        if (HTMLReadColor(HTMLAttribute(Tag, " COLOR", false), false, Color))
            WriteAttribute(Out, "color", "#" + HTMLColor(static_cast<TColor>(ColorToRGB(Color))));
        Integer Size = 0;
        if (HTMLReadNumber(HTMLFontSizeValue(Tag), Size) && Size >= 1 && Size <= 7)
            WriteAttribute(Out, "size", std::to_string(Size));
        break;
    }
    case htP: {
        const AnsiString Align = HTMLAttribute(Tag, "ALIGN", false);
        if (Align == "LEFT" || Align == "RIGHT" || Align == "CENTER")
            WriteAttribute(Out, "align", LowerCase(Align));
        break;
    }
    default:
        break;
    }
    Out += XHTML && T.Void ? " />" : ">";
    return Out;
}

// A mini-HTML cell as page markup, built from what the grid's own reader makes of it: the text
// prepared as the grid prepares it, cut into runs and tags; every tag of the language written
// anew as the element that stands for it (see StartTag), elements closed in order and all of
// them closed at the end of the cell; whatever the language does not have is written as text.
// Nothing of the cell's markup reaches the page as written, so no handler, script or other
// element can.
// With Links the first address in the cell's text outside its own links becomes a link.
AnsiString SafeMiniHtml(const AnsiString& S, bool XHTML, bool Links, bool Full)
{
    AnsiString Out;
    Out.reserve(S.size() + 16);
    std::vector<const TMiniTag*> Open;
    THTMLReader Reader(HTMLPrepare(PageText(S)));
    for (THTMLToken Token = Reader.Next(false); Token.Kind != tkEnd; Token = Reader.Next(false)) {
        if (Token.Kind == tkText) {
            std::size_t A = 0, B = 0, Label = 0;
            const bool InLink =
                std::any_of(Open.begin(), Open.end(), [](const TMiniTag* O) { return O->Open == htA; });
            if (Links && !InLink && FindLink(Token.Text, Full, A, B, Label)) {
                Links = false;
                WriteRun(Out, Token.Text.substr(0, A), XHTML);
                Out += "<a href=\"" + Escape(Token.Text.substr(A, B - A)) + "\">";
                WriteRun(Out, Token.Text.substr(Label, B - Label), XHTML);
                Out += "</a>";
                WriteRun(Out, Token.Text.substr(B), XHTML);
            } else {
                WriteRun(Out, Token.Text, XHTML);
            }
            continue;
        }
        bool Closing = false;
        const TMiniTag* T = MiniTagOf(Token.Text, Closing);
        if (!T) {
            WriteRun(Out, Token.Text, XHTML);
            continue;
        }
        if (!T->Element)
            continue; // only how the grid draws
        if (!Closing) {
            const AnsiString Start = StartTag(*T, Token.Text, XHTML);
            if (Start.empty()) {
                WriteRun(Out, Token.Text, XHTML);
                continue;
            }
            Out += Start;
            if (!T->Void)
                Open.push_back(T);
            continue;
        }
        // "</SUB>" and "</SUP>" are one closing tag to the grid: it closes whichever is open.
        auto Match = [&](const TMiniTag* O) {
            return O == T || (T->Close == htEndSUBSUP && O->Close == htEndSUBSUP);
        };
        const auto At = std::find_if(Open.rbegin(), Open.rend(), Match);
        if (At == Open.rend())
            continue; // a closing tag with nothing to close
        const std::size_t Keep = static_cast<std::size_t>(Open.rend() - At) - 1;
        while (Open.size() > Keep) {
            Out += AnsiString("</") + Open.back()->Element + ">";
            Open.pop_back();
        }
    }
    while (!Open.empty()) {
        Out += AnsiString("</") + Open.back()->Element + ">";
        Open.pop_back();
    }
    return Out;
}

// The picture number to continue from: one past the highest images/imgN.jpg already in Dir, so
// a second table appended to the same document keeps the pictures of the first.
Integer NextPictureNumber(const std::filesystem::path& Dir)
{
    Integer Max = 0;
    std::error_code EC;
    if (!std::filesystem::is_directory(Dir, EC))
        return 1;
    for (const auto& E : std::filesystem::directory_iterator(Dir, EC)) {
        const std::string N = E.path().filename().string();
        if (N.size() > 7 && N.compare(0, 3, "img") == 0 && N.compare(N.size() - 4, 4, ".jpg") == 0) {
            Integer V = 0;
            bool Digits = true;
            for (std::size_t I = 3; I < N.size() - 4; ++I) {
                if (!std::isdigit(static_cast<unsigned char>(N[I])) || V > 100000000) {
                    Digits = false;
                    break;
                }
                V = V * 10 + (N[I] - '0');
            }
            if (Digits && V > Max)
                Max = V;
        }
    }
    return Max + 1;
}

} // namespace

namespace {

// One export's working state.
struct THtmlBuild {
    AnsiString Prefix;
    bool Pictures = true;
    bool XHTML = false;
    std::vector<AnsiString> Styles; // index = class number, compared without case
    std::vector<AnsiString> Lines;
    Integer Picture = 0; // 0: not counted from the directory yet

    Integer ClassOf(const AnsiString& Style)
    {
        const AnsiString U = UpperCase(Style);
        for (std::size_t I = 0; I < Styles.size(); ++I)
            if (UpperCase(Styles[I]) == U)
                return static_cast<Integer>(I);
        Styles.push_back(Style);
        return static_cast<Integer>(Styles.size() - 1);
    }

    // Writes the graphic as the next picture file and answers its tag.
    AnsiString PictureTag(TGraphic* Graphic)
    {
        if (!Graphic || Graphic->Empty())
            return AnsiString();
        const std::filesystem::path Dir = std::filesystem::path(Prefix.empty() ? "." : Prefix) / "images";
        std::error_code EC;
        if (!std::filesystem::is_directory(Dir, EC) && !std::filesystem::create_directories(Dir, EC))
            throw Exception("Cannot create " + Prefix + "images");
        if (Picture == 0)
            Picture = NextPictureNumber(Dir);
        const AnsiString Name = "img" + std::to_string(Picture) + ".jpg";
        TJPEGImage Jpeg;
        if (auto* J = dynamic_cast<TJPEGImage*>(Graphic)) {
            Jpeg.Assign(J);
        } else {
            TBitmap Bmp;
            Bmp.SetSize(Graphic->Width(), Graphic->Height());
            Bmp.Canvas()->Draw(0, 0, Graphic);
            Jpeg.Assign(&Bmp);
        }
        // The picture goes through a temporary file as well, so a failed write leaves no
        // truncated picture for the document to show.
        TMemoryStream MS;
        Jpeg.SaveToStream(&MS);
        csvcodec::WriteFileAtomic((Dir / Name).string(), AnsiString(static_cast<const char*>(MS.Memory()),
                                                                    static_cast<std::size_t>(MS.Size())));
        ++Picture;
        // Relative to the document, which lives in the directory the pictures are made in.
        return XHTML ? "<img src=\"images/" + Name + "\" alt=\"\" />" : "<img src=\"images/" + Name + "\">";
    }
};

AnsiString StyleString(TColor Background, TFont* Font, TAlignment HA, TVAlignment VA, bool SaveColor)
{
    std::vector<AnsiString> Parts;
    if (Background != NotSet && SaveColor)
        Parts.push_back("background-color: #" + HTMLColor(static_cast<TColor>(ColorToRGB(Background))));
    if (Font->Color() != NotSet && SaveColor)
        Parts.push_back("color: #" + HTMLColor(static_cast<TColor>(ColorToRGB(Font->Color()))));
    Parts.push_back("font-size:" + std::to_string(Font->Size()) + "pt");
    if (Font->Style().Contains(fsItalic))
        Parts.push_back("font-style: italic");
    if (Font->Style().Contains(fsBold))
        Parts.push_back("font-weight: bold");
    Parts.push_back("font-family: " + CssValue(Font->Name()));
    if (HA == taRightJustify)
        Parts.push_back("text-align: right");
    else if (HA == taCenter)
        Parts.push_back("text-align: center");
    Parts.push_back(VA == vtaTop      ? "vertical-align: top"
                    : VA == vtaCenter ? "vertical-align: middle"
                                      : "vertical-align: bottom");
    AnsiString S;
    for (std::size_t I = 0; I < Parts.size(); ++I) {
        if (I)
            S += ";";
        S += Parts[I];
    }
    return S;
}

} // namespace

void TDidAririzEvar::SaveToHTMLString(const AnsiString& Prefix, AnsiString& Result)
{
    THTMLSettings* HS = FHTMLSettings.get();
    THtmlBuild B;
    B.Prefix = Prefix;
    B.Pictures = HS->ExportImages;
    B.XHTML = HS->XHTML;
    const bool X = HS->XHTML;
    // XHTML is lower case with every attribute quoted and empty elements closed; plain HTML keeps
    // the upper-case table tags.
    const AnsiString TR = X ? "<tr>" : "<TR>", ETR = X ? "</tr>" : "</TR>";
    const Integer FC = IncludeFixedCells() ? 0 : FixedCols();
    const Integer FR = IncludeFixedCells() ? 0 : FixedRows();

    AnsiString Prologue;
    if (X) {
        Prologue = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r\n"
                   "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r\n";
    }

    {
        AnsiString T = X ? "<table border=\"" : "<TABLE BORDER=\"";
        T += std::to_string(HS->BorderSize) + "\" " + (X ? "cellspacing" : "CELLSPACING") + "=\"" +
             std::to_string(HS->CellSpacing) + "\" " + (X ? "cellpadding" : "CELLPADDING") + "=\"" +
             std::to_string(HS->CellPadding) + "\" ";
        if (!HS->Summary.empty())
            T += AnsiString(X ? "summary" : "SUMMARY") + "=\"" + Escape(HS->Summary) + "\" ";
        if (!HS->TableStyle.empty())
            T += " " + HS->TableStyle + " ";
        T += AnsiString(X ? " width" : " WIDTH") + "=\"" + std::to_string(HS->Width) + "%\">";
        B.Lines.push_back(T);
    }

    // The cells the table holds: without the fixed cells written, a block reaching out of the fixed
    // columns or rows is written as much of it as the table holds, at its first cell there.
    const TGridRect Area{FC, FixedRows() > 0 && IncludeFixedCells() ? 0 : FR, ColCount() - 1, RowCount() - 1};
    auto InTable = [&](TGridRect S) {
        return TGridRect{std::max(S.Left, Area.Left), std::max(S.Top, Area.Top), S.Right, S.Bottom};
    };
    // Whether the table writes the block of shown cell (C, R) at that cell.
    auto Starts = [&](Integer C, Integer R) {
        const TGridRect S = InTable(ShownBlock(C, R));
        return S.Left == C && S.Top == R;
    };

    // The inner text of one block and its line: its text and look are its first shown cell's.
    auto CellLine = [&](Integer C, Integer R0, bool Header, Integer WidthIndex, bool WithWidth) {
        const TGridRect Shown = ShownBlock(C, R0);
        const Integer DC = Shown.Left, R = Shown.Top;
        const Integer RC = RemapCol(DC);
        AnsiString Attr;
        // The block as the table shows it: in shown columns and display rows.
        const TGridRect Span = InTable(Shown);
        if (Span.Right > Span.Left)
            Attr += AnsiString(X ? " colspan" : " COLSPAN") + "=\"" +
                    std::to_string(Span.Right - Span.Left + 1) + "\"";
        if (Span.Bottom > Span.Top)
            Attr += AnsiString(X ? " rowspan" : " ROWSPAN") + "=\"" +
                    std::to_string(Span.Bottom - Span.Top + 1) + "\"";

        const AnsiString Raw = SaveCell(TStoredCell{TRealCol(RC), TDisplRow(R)});
        // Links: the first address in what the cell shows, unless the cell closes markup of its
        // own (it has its links already).
        const bool Links = URLShow() && Raw.find("</") == AnsiString::npos;
        AnsiString Content;
        if (TextType(Raw, true) == ttHTML) {
            Content = SafeMiniHtml(Raw, X, Links, URLFull()); // the grid's own markup, meant to show as such
        } else {
            // XML knows no named entities but its own five: XHTML gets the plain escapes (the
            // text is UTF-8 already) and numeric blanks.
            const bool Named = HS->ConvertSpecialChars && !Header && !X;
            const bool NonBreaking = HS->NonBreakingText && !Header;
            const AnsiString Text = PageText(Raw);
            auto Esc = [&](const AnsiString& T) { return ElementText(T, Named, NonBreaking, X); };
            std::size_t A = 0, B = 0, Label = 0;
            if (Links && FindLink(Text, URLFull(), A, B, Label))
                Content = Esc(Text.substr(0, A)) + "<a href=\"" + Escape(Text.substr(A, B - A)) + "\">" +
                          Esc(Text.substr(Label, B - Label)) + "</a>" + Esc(Text.substr(B));
            else
                Content = Esc(Text);
        }
        if (Trim(Content).empty())
            Content = X ? "&#160;" : "&nbsp;";

        TBrush Brush;
        TFont Font;
        if (!Header && DC >= FixedCols() && R >= FixedRows())
            Brush.SetColor(NotSet);
        Font.SetColor(NotSet);
        Font.SetStyle(TFontStyles());
        TGridDrawState State;
        TColor To = clNone, Mirror = clNone, MirrorTo = clNone;
        TAlignment HA = taLeftJustify;
        TVAlignment VA = vtaTop;
        bool Wrap = false;
        TCellGradientDirection GD = GradientVertical;
        GetVisualProperties(DC, R, State, false, false, true, &Brush, To, Mirror, MirrorTo, &Font, HA, VA,
                            Wrap, GD);
        const TColor Back = Header ? FixedColor() : Brush.Color();
        const Integer Class = B.ClassOf(StyleString(Back, &Font, HA, VA, HS->SaveColor));
        if (!Wrap)
            Attr += X ? " nowrap=\"nowrap\"" : " nowrap";
        if (WithWidth && WidthIndex >= 0 && WidthIndex < static_cast<Integer>(HS->HTMLColWidths.size()))
            Attr += AnsiString(X ? " width=\"" : (Header ? " WIDTH=\"" : " width=\"")) +
                    std::to_string(HS->HTMLColWidths[static_cast<std::size_t>(WidthIndex)]) + "\"";

        AnsiString Inner = Content;
        if (B.Pictures) {
            TObject* G = GetGraphicObjectEx(RC, R);
            TGraphic* Graphic = dynamic_cast<TGraphic*>(G);
            if (auto* P = dynamic_cast<TPicture*>(G))
                Graphic = P->Graphic();
            // A cell graphic: its bitmap or its picture.
            if (auto* CG = dynamic_cast<TCellGraphic*>(G))
                Graphic = CG->Bitmap() ? CG->Bitmap() : CG->Picture() ? CG->Picture()->Graphic() : nullptr;
            switch (GetCellType(RC, R)) {
            case ctBitmap:
            case ctPicture:
                Inner = Content + B.PictureTag(Graphic);
                break;
            case ctNode:
                Inner = "+" + Content;
                break;
            default:
                break;
            }
        }
        B.Lines.push_back("<" + AnsiString(X ? "td" : "TD") + " class=\"c" + std::to_string(Class) + "\"" +
                          Attr + ">" + Inner + "</td>");
    };

    Integer First = FR;
    if (FixedRows() > 0 && IncludeFixedCells()) {
        B.Lines.push_back(TR);
        for (Integer C = FC; C < ColCount(); ++C)
            if (Starts(C, 0))
                CellLine(C, 0, true, C, true);
        B.Lines.push_back(ETR);
        First = 1;
    }
    const bool HeaderWritten = First == 1 && FixedRows() > 0 && IncludeFixedCells();
    ExportNotification(esExportStart, First);
    for (Integer R = First; R < RowCount(); ++R) {
        ExportNotification(esExportNewRow, R);
        B.Lines.push_back(TR);
        for (Integer C = FC; C < ColCount(); ++C)
            if (Starts(C, R))
                CellLine(C, R, false, C - FC, !HeaderWritten);
        B.Lines.push_back(ETR);
    }
    ExportNotification(esExportDone, -1);
    B.Lines.push_back(X ? "</table>" : "</TABLE>");
    if (!HS->SuffixTag.empty())
        B.Lines.push_back(HS->SuffixTag);

    AnsiString Style = X ? "<style type=\"text/css\">\r\n" : "<style>\r\n";
    for (std::size_t I = 0; I < B.Styles.size(); ++I)
        Style += ".c" + std::to_string(I) + " {" + B.Styles[I] + "}\r\n";
    Style += "</style>\r\n";

    AnsiString Table;
    for (const AnsiString& L : B.Lines) {
        Table += L;
        Table += "\r\n";
    }
    if (X) {
        // The style sheet belongs in the head; the table and the tags around it in the body.
        // Parsers of HTML read no XML declaration: the character set is also declared where they
        // look for it, in the first bytes of the head.
        Result = Prologue +
                 "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />"
                 "<title></title>\r\n" +
                 Style + "</head>\r\n<body>\r\n" + HS->PrefixTag + Table + "</body>\r\n</html>\r\n";
    } else {
        Result = Prologue + HS->PrefixTag + Style + Table;
    }
}

void TDidAririzEvar::OutputToHTML(const AnsiString& FileName, bool Append)
{
    THTMLSettings* HS = FHTMLSettings.get();
    AnsiString Out;
    // Only regular files are read: a FIFO named here would keep the export waiting for good.
    if (Append) {
        if (std::optional<AnsiString> Old = csvcodec::ReadRegularFile(FileName))
            Out = std::move(*Old);
    }
    auto CopyLines = [&Out](const AnsiString& Name) {
        if (Name.empty())
            return;
        const std::optional<AnsiString> Text = csvcodec::ReadRegularFile(Name);
        if (!Text)
            return; // a header or footer file that cannot be read is left out
        for (const AnsiString& L : csvcodec::SplitFileLines(*Text)) {
            Out += L;
            Out += "\r\n";
        }
    };
    CopyLines(HS->HeaderFile);
    // Cell texts are UTF-8; a browser told nothing would guess another code page.
    if (!HS->XHTML && !Append)
        Out += "<meta charset=\"utf-8\">\r\n";
    std::filesystem::path Dir = std::filesystem::path(FileName).parent_path();
    AnsiString Prefix = Dir.empty() ? AnsiString() : Dir.string() + "/";
    Prefix = StringReplace(Prefix, "\\", "/", rfReplaceAll);
    AnsiString Html;
    SaveToHTMLString(Prefix, Html);
    Out += Html;
    Out += "\r\n";
    CopyLines(HS->FooterFile);
    try {
        csvcodec::WriteFileAtomic(FileName, Out);
    } catch (const Exception&) {
        throw ERudUvudError("Cannot Create file " + FileName);
    }
    if (HS->AutoPreview)
        ShellExecute(nullptr, "open", FileName.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TDidAririzEvar::SaveToHTML(const AnsiString& FileName, bool Open)
{
    OutputToHTML(FileName, false);
    // Opened once, also when the settings open every export already.
    if (Open && !FHTMLSettings->AutoPreview)
        ShellExecute(nullptr, "open", FileName.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TDidAririzEvar::CopyToClipBoardAsHTML()
{
    // A clipboard copy writes no picture files: the pictures are left out of the fragment.
    THTMLSettings* HS = FHTMLSettings.get();
    AnsiString Html;
    {
        const bool Images = HS->ExportImages;
        HS->ExportImages = false;
        TScopeExit Restore([HS, Images] { HS->ExportImages = Images; });
        SaveToHTMLString(AnsiString(), Html);
    }
    MakeFragment(Html);

    // Plain text for programs that take no HTML: the cells, TAB between them, CR LF between rows.
    AnsiString Text;
    const Integer FC = IncludeFixedCells() ? 0 : FixedCols();
    const Integer FR = IncludeFixedCells() ? 0 : FixedRows();
    for (Integer R = FR; R < RowCount(); ++R) {
        if (R > FR)
            Text += "\r\n";
        for (Integer C = FC; C < ColCount(); ++C) {
            if (C > FC)
                Text += "\t";
            Text += SaveCell(TStoredCell{RealCol(TDisplCol(C)), TDisplRow(R)});
        }
    }

    const UINT Format = RegisterClipboardFormat("HTML Format");
    // Freed here until the clipboard takes it.
    THandleOwner<GlobalBlock, GlobalFree> Block(GlobalAlloc(GMEM_MOVEABLE, Html.size() + 1));
    if (!Block)
        throw Exception("Cannot copy the table to the clipboard");
    void* P = GlobalLock(Block.get());
    std::memcpy(P, Html.c_str(), Html.size() + 1); // with its terminating NUL
    GlobalUnlock(Block.get());
    TClipboard* CB = Clipboard();
    CB->Open();
    TScopeExit Closing([CB] { CB->Close(); });
    CB->Clear();
    CB->SetAsHandle(Format, Block.get());
    Block.release();
    CB->SetAsText(Text);
}
