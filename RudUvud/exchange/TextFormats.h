#pragma once

// Text rules of the fixed-width files, the padded text table and the grid's own line format,
// free of any grid so that the readers can be fuzzed on their own. Texts are UTF-8: widths and
// positions count characters, and nothing is ever cut inside one.

#include "platform/rtl/Types.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

namespace textformats {

// Percent of Done over Total (at least 1), rounded half to even: the value file progress reports.
Integer ProgressPercent(Integer Done, Integer Total);

// Characters (code points) in S; bytes that are not UTF-8 count one each.
std::size_t CharLength(const AnsiString& S);
// S cut at W characters, or padded with blanks to W characters.
AnsiString FitToWidth(const AnsiString& S, std::size_t W);

// The fields of one fixed-width line: field K runs from Positions[K] to Positions[K + 1] (1-based
// character positions, sorted ascending); a position beyond the line gives an empty field.
std::vector<AnsiString> SplitFixedLine(std::string_view Line, const std::vector<Integer>& Positions,
                                       bool Trim);
// The same into Fields (resized to the fields; texts moved out of it before are made anew).
void SplitFixedLineInto(std::string_view Line, const std::vector<Integer>& Positions, bool Trim,
                        std::vector<AnsiString>& Fields);

enum TPieceAlign { paLeft, paRight, paCenter };
// A piece of the text table aligned in a column W characters wide, then padded so the column
// takes W + 1 characters (a longer piece is left as it is).
AnsiString AlignPiece(const AnsiString& S, std::size_t W, TPieceAlign A);

// ---- The grid's own line format -------------------------------------------------------------------

// A cell text on one line. A text holding a line break (CR or LF) or the character 8 is encoded:
// CR -> 9, LF -> 8, NUL -> 1, and the characters the encoding uses stand escaped behind the
// character 2: TAB -> 2 9, 1 -> 2 1, 2 -> 2 2, 8 -> 2 3; an encoded text without a character 8 then
// ends in 2 8, which stands for nothing but marks the text as encoded. Any other text is written as
// it stands.
AnsiString EncodeCellText(const AnsiString& S);
// The text EncodeCellText wrote: a text holding the character 8 is decoded (a character 2 before
// any other character than those above stays as it is, as in files of texts that were never
// escaped), any other text is taken as it stands; without MultiLine only the text before the
// first CR is kept.
AnsiString DecodeCellText(AnsiString&& S, bool MultiLine);

struct TNativeCell {
    Integer Col = 0;
    Integer Row = 0;
    std::string_view Text; // still encoded; within the parsed text
};

struct TNativeData {
    bool HasHeader = false; // false: the size stays as it is
    Integer Cols = 0;
    Integer Rows = 0;
    std::vector<std::pair<Integer, Integer>> Widths; // column, width
    std::deque<TNativeCell> Cells;                   // grows without moving what it holds
    std::size_t Consumed = 0;                        // stream variant: bytes that belong to the grid
};

// The largest sizes a file may ask for; anything larger is taken as a corrupt file rather
// than grown into.
constexpr Integer MaxFileCols = 100000;
constexpr Integer MaxFileRows = 10000000;

// The file variant. False when the file has no lines or a line does not parse. The cells' texts
// are views of Text, which must outlive Out's use.
bool ParseNativeFile(std::string_view Text, TNativeData& Out);
// The same handing each cell to Each in the file's order instead of keeping it in Out.Cells;
// with Each empty the file is only checked.
bool ParseNativeFile(std::string_view Text, TNativeData& Out,
                     const std::function<void(const TNativeCell&)>& Each);
// The stream variant over the bytes from the stream's position: reading stops in front of the
// first line that is neither a width line nor holds two separators. Malformed numbers raise
// EConvertError. The cells' texts are views of Data.
void ParseNativeStream(const char* Data, std::size_t Size, TNativeData& Out);

} // namespace textformats
