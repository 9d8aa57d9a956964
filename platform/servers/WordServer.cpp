// "Word.Application": a document of paragraphs and tables, written as RTF at SaveAs.

#include "platform/servers/Servers.h"

#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/win/RtfWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

bool Is(const AnsiString& a, const char* b)
{
    return SameText(a, b);
}

// Paragraph alignment as the word processor numbers it.
enum { AlignLeft = 0, AlignCenter = 1, AlignRight = 2, AlignJustify = 3 };

// One paragraph's text as UTF-8 and its alignment, one of the four values above. ParaFormat
// refuses any other value on a put, and the reader sets it only from \ql, \qc, \qr and \qj.
struct Para {
    AnsiString Text;
    Integer Align = AlignLeft;
};

// A block is either a paragraph, which uses P, or a table, which uses Rows, Cols and Cells. Cells
// holds Rows*Cols paragraphs in row order, so the cell at zero-based row r and column c is
// Cells[r*Cols+c].
struct Block {
    bool IsTable = false;
    Para P; // a paragraph
    Integer Rows = 0, Cols = 0;
    std::vector<Para> Cells; // a table, row by row
};
using BlockPtr = std::shared_ptr<Block>;

// Length in characters (UTF-16 units, as the word processor counts positions) with the marks
// that end paragraphs, cells and rows.
Integer Units(const AnsiString& s)
{
    // Counts the decoded characters rather than the bytes: "é" takes two bytes in UTF-8 but counts
    // as one here.
    return Integer(UTF8Decode(s).size());
}

// A paragraph's length is its text plus one end mark. A table's length is each cell's text plus
// one per cell, plus one per row. For example, a 2x2 table with cells "ab", "", "c" and "" gives 2
// + (3+1+2+1) = 9.
Integer LengthOf(const Block& b)
{
    if (!b.IsTable)
        return Units(b.P.Text) + 1;
    Integer n = b.Rows;
    for (const Para& c : b.Cells)
        n += Units(c.Text) + 1;
    return n;
}

// Starts with one empty paragraph. Current and SelectionPos take Blocks.size()-1, so Blocks must
// never be empty; the reader and Tables.Add also keep a paragraph as the last block.
struct DocModel {
    std::vector<BlockPtr> Blocks{std::make_shared<Block>()};
    AnsiString FileName;
    // The selection, an insertion point: a block and a byte offset into its paragraph's text.
    std::size_t Sel = 0;
    std::size_t SelOffset = 0;

    // Sums the lengths of the blocks before Index. An index past the end gives the length of the
    // whole document, which Document.Range uses as its default End.
    Integer StartOf(std::size_t index) const
    {
        Integer p = 0;
        for (std::size_t i = 0; i < index && i < Blocks.size(); ++i)
            p += LengthOf(*Blocks[i]);
        return p;
    }
    // The block an insertion at Pos goes before.
    std::size_t IndexAt(Integer pos) const
    {
        Integer p = 0;
        for (std::size_t i = 0; i < Blocks.size(); ++i) {
            if (pos <= p)
                return i;
            p += LengthOf(*Blocks[i]);
        }
        return Blocks.size();
    }
    // The paragraph at the selection; typing before a table opens a paragraph before it.
    Para& Current()
    {
        // Clamps Sel, since blocks may have been replaced or the selection may point past the end.
        Sel = std::min(Sel, Blocks.size() - 1);
        if (Blocks[Sel]->IsTable) {
            // The new empty paragraph takes index Sel, so Sel now names it and the table moves to
            // Sel+1.
            Blocks.insert(Blocks.begin() + std::ptrdiff_t(Sel), std::make_shared<Block>());
            SelOffset = 0;
        }
        // The offset is clamped because the paragraph's text may have become shorter than it since
        // the selection was set.
        SelOffset = std::min(SelOffset, Blocks[Sel]->P.Text.size());
        return Blocks[Sel]->P;
    }
    void TypeText(const AnsiString& Text)
    {
        Para& p = Current();
        // SelOffset is a byte offset, so the text goes in byte-wise and the selection moves past
        // the inserted bytes.
        p.Text.insert(SelOffset, Text);
        SelOffset += Text.size();
    }
    // Ends the paragraph at the selection: the text after it goes into a new paragraph.
    void TypeParagraph()
    {
        // Splitting "Hello" at offset 2 leaves "He" here and opens "llo" with the same alignment,
        // with the selection at its start.
        Para& p = Current();
        auto next = std::make_shared<Block>();
        next->P.Text = p.Text.substr(SelOffset);
        next->P.Align = p.Align;
        p.Text.resize(SelOffset);
        Blocks.insert(Blocks.begin() + std::ptrdiff_t(Sel + 1), next);
        ++Sel;
        SelOffset = 0;
    }
    Integer SelectionPos() const
    {
        // A table has no offset of its own, so the selection counts as its start. Otherwise the
        // bytes before SelOffset are converted to characters: after "ab" (length 3), offset 3 in
        // "héllo" covers "hé" and gives 3+2=5.
        std::size_t sel = std::min(Sel, Blocks.size() - 1);
        if (Blocks[sel]->IsTable)
            return StartOf(sel);
        const AnsiString& t = Blocks[sel]->P.Text;
        return StartOf(sel) + Units(t.substr(0, std::min(SelOffset, t.size())));
    }
};
using DocPtr = std::shared_ptr<DocModel>;

std::string ToRtf(const DocModel& d)
{
    // Writes with a single font, Arial as font 0, which the \f0 below selects; \fs20 is in
    // half-points, so 10 point.
    richtext::RtfWriter out({{"Arial", 0}}, {});
    auto paragraph = [&](const Para& p, bool inTable) {
        richtext::ParaFormat format;
        // The clamp keeps the value within the four alignments, whatever the paragraph holds.
        format.Alignment = richtext::Align(std::clamp<Integer>(p.Align, AlignLeft, AlignJustify) - AlignLeft);
        out.BeginParagraph(format, inTable);
        out.Text(std::string_view(p.Text));
    };
    out.Word("\\f0\\fs20\n");
    for (const BlockPtr& b : d.Blocks) {
        if (!b->IsTable) {
            paragraph(b->P, false);
            out.EndParagraph();
            continue;
        }
        // The 9000 twips are split evenly, but no column is narrower than 400. With 4 columns each
        // is 2250 wide and the right edges fall at 2250, 4500, 6750 and 9000; with 63 columns,
        // 9000/63=142 is raised to 400.
        const Integer width = b->Cols > 0 ? std::max<Integer>(400, 9000 / b->Cols) : 9000;
        for (Integer r = 0; r < b->Rows; ++r) {
            out.Word("\\trowd\\trgaph108\\trleft0");
            for (Integer c = 0; c < b->Cols; ++c) {
                // Each cell gets a single 10-twip border on all four sides, and \cellx then gives
                // the cell's right edge.
                out.Word("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                         "\\clbrdrr\\brdrs\\brdrw10");
                out.Number("cellx", width * (c + 1));
            }
            out.Word("\n");
            for (Integer c = 0; c < b->Cols; ++c) {
                // Cells are stored row by row, the same layout Table.Cell and the reader use.
                paragraph(b->Cells[std::size_t(r * b->Cols + c)], true);
                out.Word("\\cell\n");
            }
            out.Word("\\row\n");
        }
        // \pard ends the table's paragraph properties, so the block that follows is not read as
        // part of the table.
        out.Word("\\pard\n");
    }
    return out.Finish();
}

// ---- Reading documents --------------------------------------------------------------------------

// Documents larger than this are not opened: far beyond any table a grid writes.
constexpr std::size_t MaxDocumentBytes = std::size_t(64) << 20;
// Bounds the group stack: a file with more nested groups than this is refused rather than growing
// it further.
constexpr int MaxGroupDepth = 1000;

// Appends the whole file to Out and fails once the total would pass MaxDocumentBytes. Once fdopen
// succeeds it owns the descriptor, and fclose releases both; if fdopen fails, the descriptor is
// closed here.
bool ReadDocumentFile(const AnsiString& name, std::string& out)
{
    // Only a regular file: a FIFO or a device named as the document would keep the reader
    // waiting for good, or feed it whatever a writer sends.
    const int fd = FileOpen(name, fmOpenRead | fmShareDenyNone);
    if (fd < 0)
        return false;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        FileClose(fd);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        if (out.size() + n > MaxDocumentBytes) {
            ok = false;
            break;
        }
        out.append(buf, n);
    }
    // fread returning 0 means either the end of the file or an error, and ferror tells the two
    // apart.
    ok = !std::ferror(f) && ok;
    std::fclose(f);
    return ok;
}

// Reads the paragraphs and tables of an RTF document (the text, paragraph alignment, table rows
// and cells; other formatting is not kept). False for a document that is not RTF or is broken.
bool ReadRtfDocument(const std::string& rtf, DocModel& d)
{
    // Only a document whose bytes begin with "{\rtf" is read.
    if (rtf.rfind("{\\rtf", 0) != 0)
        return false;
    struct State {
        bool Skip = false;
        int Uc = 1;
    };
    std::vector<State> stack{State{}};
    std::vector<BlockPtr> blocks;
    Para cur;
    bool inTable = false;
    std::vector<Para> row;
    std::u16string text; // of the paragraph or cell being read
    int pendingSkip = 0;
    // A table inside a cell is kept as the cell's text: a tab between its cells (written when
    // the next cell's text or end comes), a line break after each of its rows.
    bool nestedCellEnded = false;

    // Moves the characters gathered so far into cur as UTF-8, so that a change of alignment or a
    // cell end applies to the text before it.
    auto flushText = [&] {
        cur.Text += UTF8Encode(text);
        text.clear();
    };
    // Alignment is kept in cur after the paragraph ends; only \pard resets it.
    auto endParagraph = [&] {
        flushText();
        auto b = std::make_shared<Block>();
        b->P = cur;
        blocks.push_back(b);
        cur.Text.clear();
    };
    // A row joins the table just before it when that table has the same number of columns;
    // otherwise it starts a new table. Rows of 3, 3 and 2 cells give a 2-row table of 3 columns
    // followed by a 1-row table of 2 columns.
    auto endRow = [&] {
        if (row.empty())
            return;
        const Integer cols = Integer(row.size());
        BlockPtr t = !blocks.empty() && blocks.back()->IsTable && blocks.back()->Cols == cols ? blocks.back()
                                                                                              : nullptr;
        if (!t) {
            t = std::make_shared<Block>();
            t->IsTable = true;
            t->Cols = cols;
            blocks.push_back(t);
        }
        t->Cells.insert(t->Cells.end(), row.begin(), row.end());
        ++t->Rows;
        row.clear();
    };
    auto emit = [&](char16_t c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.back().Skip) {
            if (nestedCellEnded)
                text.push_back(u'\t');
            nestedCellEnded = false;
            text.push_back(c);
        }
    };

    // The stack's first entry stands for the outermost group, whose brace is already checked, so
    // its closing brace empties the stack.
    std::size_t p = 1; // after the opening brace
    while (p < rtf.size()) {
        const char c = rtf[p];
        if (c == '{') {
            if (int(stack.size()) >= MaxGroupDepth)
                return false;
            stack.push_back(stack.back());
            ++p;
            pendingSkip = 0;
            continue;
        }
        if (c == '}') {
            stack.pop_back();
            ++p;
            pendingSkip = 0;
            // The outer group is closed; anything after it is not read.
            if (stack.empty())
                break;
            continue;
        }
        // Line breaks in the RTF source are not part of the text.
        if (c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c != '\\') {
            // Raw bytes of 0x80 and above are not decoded and become U+FFFD.
            emit(static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'\uFFFD');
            ++p;
            continue;
        }
        // A control symbol or word.
        if (p + 1 >= rtf.size())
            return false;
        const char n = rtf[p + 1];
        if (n == '\\' || n == '{' || n == '}') {
            emit(char16_t(n));
            p += 2;
            continue;
        }
        if (n == '\'') {
            // Needs two characters after \'. The hex pair must parse fully, and the byte is
            // decoded as code page 1252, as in \'e9.
            if (p + 3 >= rtf.size())
                return false;
            const std::string hex = rtf.substr(p + 2, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (end != hex.c_str() + 2)
                return false;
            const std::u16string u = richtext::DecodeCodePage(std::string(1, char(v)), 1252);
            emit(u.empty() ? u'\uFFFD' : u[0]);
            p += 4;
            continue;
        }
        // \* marks the group it opens as a destination to be skipped.
        if (n == '*') {
            stack.back().Skip = true;
            p += 2;
            continue;
        }
        if (n == '~') {
            emit(u'\u00A0');
            p += 2;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(n))) {
            p += 2; // \-, \_, \| and the like carry no text kept here
            continue;
        }
        std::size_t q = p + 1;
        // Takes at most 32 letters: the loop stops once q reaches p+33, so Word is no longer than
        // 32.
        while (q < rtf.size() && q - p <= 32 && std::isalpha(static_cast<unsigned char>(rtf[q])))
            ++q;
        const std::string word = rtf.substr(p + 1, q - p - 1);
        bool has = false;
        long long param = 0;
        bool neg = false;
        if (q < rtf.size() && rtf[q] == '-') {
            neg = true;
            ++q;
        }
        // At most ten digits are read, so Param always fits in a long long.
        for (int digits = 0;
             q < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[q])) && digits < 10;
             ++q, ++digits) {
            param = param * 10 + (rtf[q] - '0');
            has = true;
        }
        if (neg)
            param = -param;
        // A single space after a control word only ends it and is not text.
        if (q < rtf.size() && rtf[q] == ' ')
            ++q;
        p = q;

        State& st = stack.back();
        // A nested table's row ends inside the group of the row's properties, a destination
        // marked to be skipped by readers that know nothing of nested tables (they read the
        // row breaks of {\nonesttables} instead, which this reader skips).
        if (word == "nestrow" && stack.size() >= 2 && !stack[stack.size() - 2].Skip) {
            // Handled before the Skip check below, because \nestrow arrives inside a skipped
            // group. The line break ends the nested row, and no tab is due before the next row.
            nestedCellEnded = false;
            text += u'\n';
            continue;
        }
        if (word == "u" && has) {
            pendingSkip = 0;
            emit(char16_t(param < 0 ? param + 65536 : param));
            pendingSkip = st.Uc;
            continue;
        }
        pendingSkip = 0;
        if (st.Skip)
            continue;
        if (word == "uc") {
            st.Uc = int(std::clamp<long long>(param, 0, 10));
        } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
                   word == "pict" || word == "header" || word == "footer" || word == "footnote" ||
                   word == "fldinst" || word == "object" || word == "listtable" ||
                   word == "listoverridetable" || word == "nonesttables") {
            st.Skip = true;
        } else if (word == "pard") {
            // The text before \pard is flushed first, so that it keeps the alignment it was
            // written with.
            flushText();
            cur.Align = AlignLeft;
            inTable = false;
        } else if (word == "intbl") {
            inTable = true;
        } else if (word == "ql" || word == "qc" || word == "qr" || word == "qj") {
            cur.Align = word == "qc"   ? AlignCenter
                        : word == "qr" ? AlignRight
                        : word == "qj" ? AlignJustify
                                       : AlignLeft;
        } else if (word == "par") {
            // Inside a table, \par breaks the line within the cell's text instead of ending a
            // paragraph.
            nestedCellEnded = false;
            if (inTable)
                text += u'\n';
            else
                endParagraph();
        } else if (word == "nestcell") {
            // An empty cell is a tab of its own: the tab of a cell ended before goes in now.
            if (nestedCellEnded)
                text += u'\t';
            // Records that a nested cell ended; its tab is written only when more text or another
            // cell end follows.
            nestedCellEnded = true;
        } else if (word == "line") {
            text += u'\n';
        } else if (word == "tab") {
            text += u'\t';
        } else if (word == "cell") {
            // The cell takes the flushed text and the current alignment.
            nestedCellEnded = false;
            flushText();
            row.push_back(cur);
            cur.Text.clear();
        } else if (word == "row") {
            // A row ends the one being built; text after its last \cell is not kept.
            flushText();
            cur.Text.clear();
            endRow();
        }
    }
    // Returning here leaves D as it was, since D is only assigned once the whole file has been
    // read.
    if (!stack.empty())
        return false; // groups left open: the file is cut short
    // Text after the last \par becomes a final paragraph, and a document that ends with a table
    // gets an empty paragraph after it.
    flushText();
    endRow();
    if (!cur.Text.empty())
        endParagraph();
    if (blocks.empty() || blocks.back()->IsTable)
        blocks.push_back(std::make_shared<Block>());
    d.Blocks = std::move(blocks);
    // The selection starts at the beginning of the document read.
    d.Sel = 0;
    d.SelOffset = 0;
    return true;
}

// Errors raised by these objects carry "Word.Application" as the server's name, and IsPut tells a
// property put from a get.
class WordObject : public TAutoObject {
protected:
    AnsiString ServerName() const override { return "Word.Application"; }
    static bool IsPut(int kind) { return (kind & DISPATCH_PROPERTYPUT) != 0; }
};

// P points into a block the object does not own; Keep holds that owner alive for as long as this
// object exists.
class ParaFormat : public WordObject {
public:
    explicit ParaFormat(Para* p, std::shared_ptr<void> keep) : P(p), Keep(std::move(keep)) {}
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>&) override
    {
        if (Is(Name, "Alignment")) {
            if (IsPut(Kind)) {
                // For a put, the new value is the last argument.
                Integer a = Args.at(Args.size() - 1).AsInteger();
                if (a < AlignLeft || a > AlignJustify)
                    ServerError("The value is out of range");
                P->Align = a;
                return Variant();
            }
            return P->Align;
        }
        UnknownMember(Name);
    }

private:
    Para* P;
    std::shared_ptr<void> Keep;
};

// The range of one table cell.
class CellRange : public WordObject {
public:
    explicit CellRange(Para* p, std::shared_ptr<void> keep) : P(p), Keep(std::move(keep)) {}
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        // Appends to the end of the cell's text; a cell has no selection of its own.
        if (Is(Name, "InsertAfter")) {
            P->Text += Arg(Args, Named, 0, "Text").AsString();
            return Variant();
        }
        if (Is(Name, "Text")) {
            if (IsPut(Kind)) {
                P->Text = Args.back().AsString();
                return Variant();
            }
            return P->Text;
        }
        if (Is(Name, "ParagraphFormat"))
            return AutoVariant(std::make_shared<ParaFormat>(P, Keep));
        UnknownMember(Name);
    }

private:
    Para* P;
    std::shared_ptr<void> Keep;
};

class TableCell : public WordObject {
public:
    TableCell(Para* p, std::shared_ptr<void> keep) : P(p), Keep(std::move(keep)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>&,
                   const std::vector<TNamedArg>&) override
    {
        if (Is(Name, "Range"))
            return AutoVariant(std::make_shared<CellRange>(P, Keep));
        UnknownMember(Name);
    }

private:
    Para* P;
    std::shared_ptr<void> Keep;
};

class Table : public WordObject {
public:
    explicit Table(BlockPtr b) : B(std::move(b)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        if (Is(Name, "Cell")) {
            // Row and column are 1-based: Cell(2,3) in a 3-column table is Cells[(2-1)*3+3-1] =
            // Cells[5].
            Integer r = Arg(Args, Named, 0, "Row").AsInteger(), c = Arg(Args, Named, 1, "Column").AsInteger();
            if (r < 1 || r > B->Rows || c < 1 || c > B->Cols)
                ServerError("The requested member of the collection does not exist.");
            // B is passed as Keep, so the cell's Para stays alive through the table block.
            return AutoVariant(
                std::make_shared<TableCell>(&B->Cells[std::size_t((r - 1) * B->Cols + c - 1)], B));
        }
        if (Is(Name, "Rows") || Is(Name, "Columns"))
            return Is(Name, "Rows") ? B->Rows : B->Cols;
        UnknownMember(Name);
    }

private:
    BlockPtr B;
};

// A place in the document (only insertion points are needed).
class Range : public WordObject {
public:
    // Document.Range keeps End no smaller than Start; only Start decides where Tables.Add inserts.
    Range(DocPtr d, Integer start, Integer end) : D(std::move(d)), Start(start), End(end) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>&,
                   const std::vector<TNamedArg>&) override
    {
        if (Is(Name, "Start"))
            return Start;
        if (Is(Name, "End"))
            return End;
        UnknownMember(Name);
    }
    DocPtr D;
    Integer Start, End;
};

class Tables : public WordObject {
public:
    explicit Tables(DocPtr d) : D(std::move(d)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        if (Is(Name, "Count")) {
            Integer n = 0;
            for (const BlockPtr& b : D->Blocks)
                n += b->IsTable;
            return n;
        }
        if (Is(Name, "Add")) {
            Variant where = Arg(Args, Named, 0, "Range");
            // The range must come from this same document model (the same shared object), because
            // its Start is a position in that document.
            auto* r = (where.VType() & varTypeMask) == varDispatch
                          ? dynamic_cast<Range*>(where.AsDispatch().get())
                          : nullptr;
            if (!r || r->D != D)
                ServerError("Type mismatch: the table needs a range of this document");
            Integer rows = Arg(Args, Named, 1, "NumRows").AsInteger(),
                    cols = Arg(Args, Named, 2, "NumColumns").AsInteger();
            // Refused before anything is allocated, so the cells number at most 32767*63.
            if (rows < 1 || cols < 1 || rows > 32767 || cols > 63)
                ServerError("The number must be between 1 and 32767 rows and 1 and 63 columns.");
            auto b = std::make_shared<Block>();
            b->IsTable = true;
            b->Rows = rows;
            b->Cols = cols;
            b->Cells.resize(std::size_t(rows) * std::size_t(cols));
            // The table goes before the block that starts at or after the range's start.
            std::size_t at = D->IndexAt(r->Start);
            D->Blocks.insert(D->Blocks.begin() + std::ptrdiff_t(at), b);
            // The selection's block moves one place along, so Sel is raised to keep naming the
            // same block.
            if (at <= D->Sel)
                ++D->Sel;
            // A document ends with a paragraph.
            if (D->Blocks.back()->IsTable)
                D->Blocks.push_back(std::make_shared<Block>());
            return AutoVariant(std::make_shared<Table>(b));
        }
        UnknownMember(Name);
    }

private:
    DocPtr D;
};

class Paragraphs : public WordObject {
public:
    explicit Paragraphs(DocPtr d) : D(std::move(d)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>&,
                   const std::vector<TNamedArg>&) override
    {
        if (Is(Name, "Add")) {
            // Appends an empty paragraph at the end; the selection does not move.
            D->Blocks.push_back(std::make_shared<Block>());
            return Variant();
        }
        if (Is(Name, "Count")) {
            Integer n = 0;
            for (const BlockPtr& b : D->Blocks)
                n += b->IsTable ? b->Rows * b->Cols : 1;
            return n;
        }
        UnknownMember(Name);
    }

private:
    DocPtr D;
};

class Bookmarks : public WordObject {
public:
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>&,
                   const std::vector<TNamedArg>&) override
    {
        // Documents made here have no bookmarks.
        if (Is(Name, "Exists"))
            return false;
        if (Is(Name, "Count"))
            return 0;
        UnknownMember(Name);
    }
};

class Document : public WordObject {
public:
    explicit Document(DocPtr d) : D(std::move(d)) {}
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        // Puts are accepted and ignored, and reads always give true.
        if (Is(Name, "ShowSpellingErrors") || Is(Name, "Saved"))
            return IsPut(Kind) ? Variant() : Variant(true);
        if (Is(Name, "Tables"))
            return AutoVariant(std::make_shared<Tables>(D));
        if (Is(Name, "Paragraphs"))
            return AutoVariant(std::make_shared<Paragraphs>(D));
        if (Is(Name, "Bookmarks"))
            return AutoVariant(std::make_shared<Bookmarks>());
        if (Is(Name, "Range")) {
            // Start defaults to 0 and End defaults to the document's length. A negative span is
            // raised to an empty one at Start.
            Integer s = Arg(Args, Named, 0, "Start").IsEmpty() ? 0 : Arg(Args, Named, 0, "Start").AsInteger();
            Variant e = Arg(Args, Named, 1, "End");
            Integer end = e.IsEmpty() ? D->StartOf(D->Blocks.size()) : e.AsInteger();
            return AutoVariant(std::make_shared<Range>(D, s, std::max(s, end)));
        }
        // Documents here have no bookmarks, so any GoTo fails.
        if (Is(Name, "Goto") || Is(Name, "GoTo"))
            ServerError("The requested bookmark does not exist.");
        if (Is(Name, "SaveAs") || Is(Name, "SaveAs2")) {
            SaveAs(Arg(Args, Named, 0, "FileName").AsString());
            return Variant();
        }
        if (Is(Name, "Save")) {
            // Save needs a name from an earlier SaveAs or Open.
            if (D->FileName.empty())
                ServerError("The document has no file name yet.");
            SaveAs(D->FileName);
            return Variant();
        }
        // Closing keeps the document in the list and leaves it active.
        if (Is(Name, "Close"))
            return Variant();
        if (Is(Name, "Name"))
            return D->FileName;
        UnknownMember(Name);
    }

private:
    // The RTF is built in full before anything is written. The write loop repeats after EINTR and
    // after partial writes, and treats a write of 0 bytes as failure so that it cannot loop for
    // ever. The name is recorded only after a successful write.
    void SaveAs(const AnsiString& FileName)
    {
        // Written beside the target and put in its place once complete, so that a failure never
        // leaves half a document under the user's name.
        const std::string rtf = ToRtf(*D);
        const bool ok = WriteFileReplacing(FileName, [&rtf](int Fd) {
            size_t Done = 0;
            while (Done < rtf.size()) {
                const ssize_t N = ::write(Fd, rtf.data() + Done, rtf.size() - Done);
                if (N < 0 && errno == EINTR)
                    continue;
                if (N <= 0)
                    return false;
                Done += static_cast<size_t>(N);
            }
            return true;
        });
        if (!ok)
            ServerError("The file " + FileName + " cannot be written.");
        D->FileName = FileName;
    }

    DocPtr D;
};

// Shared by the application and by every Documents and Selection object it hands out. Active is
// the document most recently added or opened.
struct AppState {
    std::vector<DocPtr> Docs;
    DocPtr Active;
};
using AppPtr = std::shared_ptr<AppState>;

class Selection : public WordObject {
public:
    explicit Selection(AppPtr a) : A(std::move(a)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        // The active document is looked up at every call, so a Selection object follows later Add
        // and Open calls.
        if (!A->Active)
            ServerError("This command is not available because no document is open.");
        DocModel& d = *A->Active;
        if (Is(Name, "TypeText")) {
            d.TypeText(Arg(Args, Named, 0, "Text").AsString());
            return Variant();
        }
        if (Is(Name, "TypeParagraph")) {
            d.TypeParagraph();
            return Variant();
        }
        if (Is(Name, "Goto") || Is(Name, "GoTo")) {
            // Only "the last line" is asked for: the start of the last paragraph.
            d.Sel = d.Blocks.size() - 1;
            d.SelOffset = 0;
            return Variant();
        }
        // The selection is an insertion point, so its start and end are the same position.
        if (Is(Name, "End") || Is(Name, "Start"))
            return d.SelectionPos();
        UnknownMember(Name);
    }

private:
    AppPtr A;
};

class Documents : public WordObject {
public:
    explicit Documents(AppPtr a) : A(std::move(a)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        if (Is(Name, "Count"))
            return Integer(A->Docs.size());
        if (Is(Name, "Add")) {
            auto d = std::make_shared<DocModel>();
            A->Docs.push_back(d);
            A->Active = d;
            return AutoVariant(std::make_shared<Document>(d));
        }
        if (Is(Name, "Open")) {
            const AnsiString name = Arg(Args, Named, 0, "FileName").AsString();
            auto d = std::make_shared<DocModel>();
            std::string bytes;
            // The file is read and parsed in full before the document is listed, so a failure
            // leaves the open documents and the active one unchanged.
            if (!ReadDocumentFile(name, bytes))
                ServerError("The file " + name + " cannot be opened.");
            if (!ReadRtfDocument(bytes, *d))
                ServerError("The file " + name + " is not a document this word processor reads.");
            d->FileName = name;
            A->Docs.push_back(d);
            A->Active = d;
            return AutoVariant(std::make_shared<Document>(d));
        }
        UnknownMember(Name);
    }

private:
    AppPtr A;
};

class WordApplication : public WordObject {
public:
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>&,
                   const std::vector<TNamedArg>&) override
    {
        // Each call returns a new wrapper over the same shared state.
        if (Is(Name, "Documents"))
            return AutoVariant(std::make_shared<Documents>(A));
        if (Is(Name, "ActiveDocument")) {
            if (!A->Active)
                ServerError("This command is not available because no document is open.");
            return AutoVariant(std::make_shared<Document>(A->Active));
        }
        if (Is(Name, "Selection"))
            return AutoVariant(std::make_shared<Selection>(A));
        // There is no window: puts are ignored and reads give false.
        if (Is(Name, "Visible") || Is(Name, "ScreenUpdating"))
            return IsPut(Kind) ? Variant() : Variant(false);
        if (Is(Name, "Quit")) {
            // Objects already handed out keep their own document models alive through shared
            // pointers.
            A->Docs.clear();
            A->Active = nullptr;
            return Variant();
        }
        UnknownMember(Name);
    }

private:
    // Each application object has its own documents.
    AppPtr A = std::make_shared<AppState>();
};

} // namespace

std::shared_ptr<TAutoObject> NewWordApplication()
{
    return std::make_shared<WordApplication>();
}
