#pragma once

// The grid's comma-separated text rules, free of any grid so that the file reader can be fuzzed
// and benchmarked on its own: field encoding, separator detection and line splitting.

#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace csvcodec {

struct TCsvWriteOptions {
    char Separator = ',';
    bool TildeLineBreaks = false; // line breaks as "~", an empty cell as "^"
    bool QuoteAll = false;
    bool EmptyCellsAsQuotes = true;
    bool Multilinecells = false;
    // A file read back with its separator detected: a field holding any character the detection
    // may take for a separator is quoted too, so that the file tells its own separator.
    bool QuoteCandidates = false;
};

// One cell text as it goes between two separators of a line.
AnsiString EncodeField(const AnsiString& Text, const TCsvWriteOptions& Opt);
// Out += EncodeField(Text, Opt), without a copy for the common text that needs no encoding.
void AppendField(AnsiString& Out, const AnsiString& Text, const TCsvWriteOptions& Opt);

// The separator the first two lines of a file agree on, or '\0' when no candidate occurs. What
// stands inside double quotes is a field's text and counts for no separator.
char DetectSeparator(std::string_view L1, std::string_view L2);

// The fields of one line. With Sep '\0' the whole line is one field.
std::vector<AnsiString> SplitLine(const AnsiString& Line, char Sep, bool TildeLineBreaks);
// The same into Fields (resized to the fields of the line; its strings' storage is reused).
// Answers the number of fields. A line of more than MaxFields fields is split no further than
// MaxFields + 1 fields, which is what it answers then; a quoted field without its closing quote
// runs to the end of the line.
std::size_t SplitLineInto(std::string_view Line, char Sep, bool TildeLineBreaks,
                          std::vector<AnsiString>& Fields, std::size_t MaxFields = SIZE_MAX);
// The number of fields SplitLineInto finds in the line (the same MaxFields + 1 cap), without
// taking them out.
std::size_t CountFields(std::string_view Line, char Sep, std::size_t MaxFields = SIZE_MAX);

// The lines of a file's text: CR LF, LF and a lone CR all end a line; a final line end adds no
// empty line.
std::vector<AnsiString> SplitFileLines(const AnsiString& Text);
// The line at Pos, the same way, without copying it; Pos moves past its line end. False at the
// end of the text.
bool NextLine(std::string_view Text, std::size_t& Pos, std::string_view& Line);

// Replaces the file under Name with Text as a TFileReplacement does (platform/rtl/Files.h): a
// failure never leaves half a file under the user's name, a symbolic link writes the file it
// points at, a file with other names (hard links) is written in place once the new content is
// complete, and the file keeps its permissions. Raises Exception on failure.
void WriteFileAtomic(const AnsiString& Name, const AnsiString& Text);

// The same in pieces, for files too large to build in memory first: Write as often as needed,
// then Commit. A writer destroyed without Commit removes its temporary file.
class TAtomicFileWriter {
public:
    // Raises Exception "Cannot create file <name>" when the file may not be replaced or the
    // temporary file cannot be made.
    explicit TAtomicFileWriter(const AnsiString& Name);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;
    void Write(const char* Data, std::size_t Size);
    void Write(const AnsiString& Text) { Write(Text.data(), Text.size()); }
    // Puts the written file in the named file's place; raises Exception "Cannot write file
    // <name>" on failure.
    void Commit();

private:
    AnsiString FName;
    TFileReplacement FFile;
    bool FFailed = false;
};
// The whole file; raises Exception "Cannot open file <name>" when it cannot be read or is not a
// regular file.
AnsiString ReadFile(const AnsiString& Name);

// A descriptor open for reading on Name when it names a regular file, -1 when it names nothing or
// something else (a FIFO, a device, a folder). Nothing else is ever opened in a way that waits: a
// FIFO's writer is never let in, and a name swapped for one in between is refused by what was
// opened.
int OpenRegularFile(const AnsiString& Name);

// The whole file when Name is a regular file that can be read; nothing otherwise.
std::optional<AnsiString> ReadRegularFile(const AnsiString& Name);

// Out = Text. A text of megabytes is given memory in huge pages where the system allows it:
// first touching 32 MB in pages of 4 KiB takes 8,192 page faults, which cost more than copying
// the bytes.
void AssignText(AnsiString& Out, std::string_view Text);

} // namespace csvcodec
