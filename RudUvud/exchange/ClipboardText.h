#pragma once

// Clipboard text rules free of any grid: splitting pasted text into lines of fields, and the
// quoted form a cell takes in copied text when it holds a separator. Pasted text comes from any
// program: the splitter reads only the bytes it is given and never fails.

#include "platform/rtl/Types.h"

#include <cstddef>
#include <vector>

namespace cliptext {

// One line of pasted text: its fields, and whether it is the empty remainder after the text's
// final line end (which counts as a field but stores nothing).
struct TPasteLine {
    std::vector<AnsiString> Fields;
    bool Remainder = false;
};

// Splits pasted text into lines of TAB-separated fields. Lines end in CR LF, CR or LF (text from
// programs on this desktop ends its lines in LF alone). A field that starts with a double quote,
// has its closing quote before a TAB, a line end or the end, and holds a line break, a TAB, a
// doubled quote (or the CSV line-break character 11) is one cell's text: it may span lines and
// hold TABs, the quotes go, doubled quotes become one and its line breaks become CR LF. Any other
// field is taken as it stands. The first form reads up to a terminating zero.
std::vector<TPasteLine> SplitPasteText(const char* Text);
std::vector<TPasteLine> SplitPasteText(const char* Text, std::size_t Size);

// The text form cannot tell every cell text apart (a lone CR or LF comes back as CR LF, and so
// does a character 11 in the CSV form): the copy or drag that writes text remembers the cells'
// texts it wrote, field by field in the order written, with the text. SplitPasteText given exactly
// that text again gives those fields back as they were, so a copy and paste or a drag within the
// program keeps every text. The last text written is remembered; the first form of RememberWritten
// forgets it.
void RememberWritten();
void RememberWritten(const AnsiString& Text, std::vector<AnsiString> Fields);

// Whether a cell's text must be quoted in copied text to come back as that one cell: it holds a
// TAB or a line break, or starts with a double quote.
bool NeedsQuotes(const AnsiString& S);

// A cell's text as copied text: as it stands when it needs no quotes, else inside double quotes
// with the quotes it holds doubled and one LF per line break (CR LF, CR or LF), as spreadsheets
// write such a cell; SplitPasteText reads it back as one field with CR LF line breaks.
AnsiString QuoteField(const AnsiString& S);

} // namespace cliptext
