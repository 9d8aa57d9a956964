// Text rules of the fixed-width files, the text table and the grid's own line format.

#include "RudUvud/exchange/TextFormats.h"

#include "RudUvud/exchange/CsvCodec.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>
#include <cstring>

namespace textformats {

namespace {

bool IsContinuation(char C)
{
    // A byte of the form 10xxxxxx continues a UTF-8 character, so every other byte starts one.
    return (static_cast<unsigned char>(C) & 0xC0) == 0x80;
}

std::string_view TrimBlanks(std::string_view S)
{
    std::size_t A = 0, B = S.size();
    // Every byte up to the blank, control characters included, counts as a blank; an all-blank
    // piece gives an empty view into S.
    while (A < B && static_cast<unsigned char>(S[A]) <= ' ')
        ++A;
    while (B > A && static_cast<unsigned char>(S[B - 1]) <= ' ')
        --B;
    return S.substr(A, B - A);
}

// The value of the leading digits, 0 when there are none; false past Limit.
bool LeadingNumber(std::string_view S, Integer Limit, Integer& Value)
{
    // V is 64 bits wide, so it is checked against Limit before it could overflow Integer. For
    // example, "123x" gives 123, while "" or "-5" gives 0 because the loop stops at the first
    // non-digit.
    Int64 V = 0;
    for (char C : S) {
        if (C < '0' || C > '9')
            break;
        V = V * 10 + (C - '0');
        if (V > Limit)
            return false;
    }
    Value = static_cast<Integer>(V);
    return true;
}

// TryStrToInt on a piece of a line. A number of plain decimal digits, what the files hold, is
// read here without making a string of it; anything else goes by the runtime's rules.
bool PieceToInt(std::string_view S, Integer& Value)
{
    // At most nine digits, so V stays below 10^9. Signs, blanks, longer pieces and empty pieces go
    // to TryStrToInt instead.
    if (!S.empty() && S.size() <= 9) {
        Integer V = 0;
        std::size_t I = 0;
        for (; I < S.size() && S[I] >= '0' && S[I] <= '9'; ++I)
            V = V * 10 + (S[I] - '0');
        if (I == S.size()) {
            Value = V;
            return true;
        }
    }
    return TryStrToInt(AnsiString(S), Value);
}

// StrToInt on a piece of a line, the same way.
Integer PieceToIntOrRaise(std::string_view S)
{
    Integer V = 0;
    // When the digit path fails, StrToInt takes the piece, and it raises on what it cannot read.
    return PieceToInt(S, V) ? V : StrToInt(AnsiString(S));
}

} // namespace

Integer ProgressPercent(Integer Done, Integer Total)
{
    // A Total below 1 divides by 1. std::nearbyint rounds in the current rounding mode, so with
    // the default mode Done 1 of Total 8 gives 12.5, which becomes 12, and 3 of 8 gives 37.5,
    // which becomes 38.
    return static_cast<Integer>(std::nearbyint(double(Done) * 100.0 / double(Total < 1 ? 1 : Total)));
}

std::size_t CharLength(const AnsiString& S)
{
    std::size_t N = 0;
    for (std::size_t I = 0; I < S.size(); ++I)
        N += !IsContinuation(S[I]) || I == 0;
    return N;
}

AnsiString FitToWidth(const AnsiString& S, std::size_t W)
{
    std::size_t Chars = 0, I = 0;
    for (; I < S.size(); ++I) {
        if (IsContinuation(S[I]) && I > 0)
            continue;
        if (Chars == W)
            break;
        ++Chars;
    }
    AnsiString Out = S.substr(0, I);
    Out.append(W - Chars, ' ');
    return Out;
}

std::vector<AnsiString> SplitFixedLine(std::string_view Line, const std::vector<Integer>& Positions,
                                       bool Trim)
{
    std::vector<AnsiString> Fields;
    SplitFixedLineInto(Line, Positions, Trim, Fields);
    return Fields;
}

void SplitFixedLineInto(std::string_view Line, const std::vector<Integer>& Positions, bool Trim,
                        std::vector<AnsiString>& Fields)
{
    if (Positions.size() < 2) {
        Fields.clear();
        return;
    }
    // Existing elements are kept and each one is assigned below.
    Fields.resize(Positions.size() - 1);
    // A 1-based character position to a byte offset, clamped to the line: the line is walked
    // once from character to character as the positions rise (from its start again should one
    // fall), so a long line costs one pass whatever the number of positions.
    const std::size_t N = Line.size();
    std::size_t Byte = 0, Char = 0; // Byte is where character Char starts (or N)
    auto Offset = [&](Integer Pos) {
        // Positions of 1 or less map to the line's first character.
        const std::size_t Target = Pos <= 1 ? 0 : static_cast<std::size_t>(Pos - 1);
        // A falling position restarts the walk from the line's start.
        if (Target < Char) {
            Byte = 0;
            Char = 0;
        }
        // The walk stops at N, so a position past the line clamps to its end and the field there
        // is empty.
        while (Char < Target && Byte < N) {
            ++Byte;
            while (Byte < N && IsContinuation(Line[Byte]))
                ++Byte;
            ++Char;
        }
        return Byte;
    };
    std::size_t A = Offset(Positions[0]);
    for (std::size_t K = 0; K + 1 < Positions.size(); ++K) {
        const std::size_t B = Offset(Positions[K + 1]);
        // Positions that are not ascending give an empty field. For example, {1,4,3} on "abcdef"
        // gives "abc" and then "", and the next field starts from byte 2.
        std::string_view F = B > A ? Line.substr(A, B - A) : std::string_view();
        if (Trim)
            F = TrimBlanks(F);
        csvcodec::AssignText(Fields[K], F);
        A = B;
    }
}

AnsiString AlignPiece(const AnsiString& S, std::size_t W, TPieceAlign A)
{
    AnsiString T = S;
    std::size_t Len = CharLength(T);
    // Centering adds a blank on each side, so an odd shortfall overshoots by one. For example,
    // length 3 in W 6 grows to 7 and gets no padding, while length 4 grows to 6 and gets one
    // blank. Both end at W + 1.
    if (A == paRight && Len < W) {
        T.insert(0, W - Len, ' ');
        Len = W;
    } else if (A == paCenter) {
        while (Len < W) {
            T = " " + T + " ";
            Len += 2;
        }
    }
    if (Len <= W)
        T.append(W - Len + 1, ' ');
    return T;
}

AnsiString EncodeCellText(const AnsiString& S)
{
    // A bare LF is encoded as well as a CR: written raw it would end the record. A character 8
    // would make the reader decode the text.
    if (S.find_first_of("\r\n\x08") == AnsiString::npos)
        return S;
    AnsiString Out;
    // The extra 2 bytes are room for a possible closing mark.
    Out.reserve(S.size() + 2);
    // Set once an LF has become an 8, which already marks the text as encoded.
    bool Marked = false;
    for (const char C : S) {
        switch (C) {
        case '\r':
            Out += '\x09';
            break;
        case '\n':
            Out += '\x08';
            Marked = true;
            break;
        case '\0':
            Out += '\x01';
            break;
        case '\x09':
            Out += "\x02\x09";
            break;
        case '\x01':
            Out += "\x02\x01";
            break;
        case '\x02':
            Out += "\x02\x02";
            break;
        case '\x08':
            Out += "\x02\x03";
            break;
        default:
            Out += C;
            break;
        }
    }
    // For example, "a\rb" becomes a, 9, b, 2, 8, and decoding turns that back into "a\rb".
    if (!Marked)
        Out += "\x02\x08";
    return Out;
}

AnsiString DecodeCellText(AnsiString&& S, bool MultiLine)
{
    AnsiString Result = std::move(S);
    // The text is rewritten in place, since To never passes I: each escape pair shrinks to one
    // byte.
    if (Result.find('\x08') != AnsiString::npos) {
        std::size_t To = 0;
        for (std::size_t I = 0; I < Result.size(); ++I) {
            char C = Result[I];
            // Only the pairs 2 8, 2 9, 2 1, 2 2 and 2 3 are read as escapes. A 2 before anything
            // else, or at the very end, is copied as it stands.
            if (C == '\x02' && I + 1 < Result.size()) {
                const char N = Result[I + 1];
                if (N == '\x08') {
                    ++I; // the mark
                    continue;
                }
                if (N == '\x09' || N == '\x01' || N == '\x02' || N == '\x03') {
                    ++I;
                    // The pair 2 3 stands for the character 8. The other escaped pairs stand for
                    // their second byte.
                    Result[To++] = N == '\x03' ? '\x08' : N;
                    continue;
                }
            }
            if (C == '\x09')
                C = '\r';
            else if (C == '\x08')
                C = '\n';
            else if (C == '\x01')
                C = '\0';
            Result[To++] = C;
        }
        Result.resize(To);
    }
    // A single-line grid keeps the first line (up to the first CR).
    if (!MultiLine) {
        // Only a CR cuts the text here. A decoded LF before the first CR stays.
        const std::size_t P = Result.find('\r');
        if (P != AnsiString::npos)
            Result.resize(P);
    }
    return Result;
}

bool ParseNativeFile(std::string_view Text, TNativeData& Out)
{
    // Out is reset inside the other overload before this sink first appends to Out.Cells.
    return ParseNativeFile(Text, Out, [&Out](const TNativeCell& Cell) { Out.Cells.push_back(Cell); });
}

bool ParseNativeFile(std::string_view Text, TNativeData& Out,
                     const std::function<void(const TNativeCell&)>& Each)
{
    // A false return leaves in Out whatever was read before the failing line, and in the Each
    // overload those cells were already handed on.
    Out = TNativeData();
    if (Text.empty())
        return false;
    auto Int = PieceToInt;
    bool First = true;
    std::size_t I = 0;
    std::string_view Line;
    while (csvcodec::NextLine(Text, I, Line)) {
        // The first line holds the size "Cols,Rows". When it is empty, there is no header and the
        // size stays as it is.
        if (First) {
            First = false;
            if (Line.empty())
                continue;
            const std::size_t Comma = Line.find(',');
            const std::string_view A = Line.substr(0, Comma);
            const std::string_view B =
                Comma == std::string_view::npos ? std::string_view() : Line.substr(Comma + 1);
            // Only leading digits count, so "12x,5" gives 12 by 5, and a missing or non-numeric
            // part gives 0. A value above the maximum rejects the whole file.
            if (!LeadingNumber(A, MaxFileCols, Out.Cols) || !LeadingNumber(B, MaxFileRows, Out.Rows))
                return false;
            Out.HasHeader = true;
            continue;
        }
        if (Line.empty())
            continue;
        // A width line is "cw", one byte that is skipped, then "Col,Width". For example, "cw:2,80"
        // sets column 2 to width 80. A negative width is rejected, but a negative column is not.
        if (Line.substr(0, 2) == "cw") {
            const std::size_t Comma = Line.find(',');
            if (Comma == std::string_view::npos || Comma < 3)
                return false;
            Integer C = 0, W = 0;
            if (!Int(Line.substr(3, Comma - 3), C) || !Int(Line.substr(Comma + 1, 255), W) || W < 0)
                return false;
            Out.Widths.emplace_back(C, W);
            continue;
        }
        // A cell line is "Col,Row,Text". The text is everything after the second comma, commas
        // included, and a line with fewer than two commas fails the file.
        const std::size_t C1 = Line.find(',');
        const std::size_t C2 = C1 == std::string_view::npos ? C1 : Line.find(',', C1 + 1);
        if (C2 == std::string_view::npos)
            return false;
        TNativeCell Cell;
        if (!Int(Line.substr(0, C1), Cell.Col) || !Int(Line.substr(C1 + 1, C2 - C1 - 1), Cell.Row))
            return false;
        Cell.Text = Line.substr(C2 + 1);
        if (Each)
            Each(Cell);
    }
    return true;
}

void ParseNativeStream(const char* Data, std::size_t Size, TNativeData& Out)
{
    Out = TNativeData();
    std::size_t I = 0;
    // A line runs to a CR (excluded) or the end; the byte after the CR is skipped.
    auto ReadLine = [&]() {
        const void* CR = std::memchr(Data + I, '\r', Size - I);
        const std::size_t J = CR ? static_cast<std::size_t>(static_cast<const char*>(CR) - Data) : Size;
        const std::string_view Line(Data + I, J - I);
        I = J < Size ? J + 2 : J;
        if (I > Size)
            I = Size;
        return Line;
    };
    if (Size == 0)
        return;
    const std::string_view Header = ReadLine();
    // Consumed moves only past lines that belong to the grid, starting with the header.
    Out.Consumed = I;
    if (!Header.empty()) {
        const std::size_t Comma = Header.find(',');
        // Unlike the file variant, whole pieces go to StrToInt, so "12x" raises instead of reading
        // 12.
        Out.Cols = StrToInt(AnsiString(Header.substr(0, Comma)));
        Out.Rows =
            StrToInt(Comma == std::string_view::npos ? AnsiString() : AnsiString(Header.substr(Comma + 1)));
        if (Out.Cols < 0 || Out.Rows < 0 || Out.Cols > MaxFileCols || Out.Rows > MaxFileRows)
            throw EConvertError("'" + AnsiString(Header) + "' is not a valid grid size");
        Out.HasHeader = true;
    }
    while (I < Size) {
        const std::size_t Mark = I;
        const std::string_view Line = ReadLine();
        if (Line.substr(0, 2) == "cw") {
            // Short lines such as "cw" are clamped to an empty rest.
            const std::string_view Rest = Line.substr(Line.size() < 3 ? Line.size() : 3);
            const std::size_t Comma = Rest.find(',');
            const Integer C = StrToInt(AnsiString(Rest.substr(0, Comma)));
            const Integer W =
                StrToInt(Comma == std::string_view::npos ? AnsiString() : AnsiString(Rest.substr(Comma + 1)));
            Out.Widths.emplace_back(C, W);
            Out.Consumed = I;
            continue;
        }
        const std::size_t C1 = Line.find(',');
        const std::size_t C2 = C1 == std::string_view::npos ? C1 : Line.find(',', C1 + 1);
        // An empty line also ends the grid here, where the file variant skips it.
        if (C2 == std::string_view::npos) {
            // A line of whatever follows the grid: the next reader starts there.
            Out.Consumed = Mark;
            return;
        }
        TNativeCell Cell;
        // Unlike the file variant, a malformed column or row raises instead of ending the grid.
        Cell.Col = PieceToIntOrRaise(Line.substr(0, C1));
        Cell.Row = PieceToIntOrRaise(Line.substr(C1 + 1, C2 - C1 - 1));
        Cell.Text = Line.substr(C2 + 1);
        Out.Cells.push_back(Cell);
        Out.Consumed = I;
    }
}

} // namespace textformats
