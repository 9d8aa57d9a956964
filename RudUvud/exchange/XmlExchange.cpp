// XML documents: the save range as a list element of record elements (one per row) of field
// elements (one per cell), and reading such documents back with libxml2's streaming reader.
//
// What the writer puts in a field is well-formed XML that any reader decodes to the cell's
// text: the markup characters as the standard entities, CR as a character reference (so parsers
// do not fold line ends), and characters outside ASCII either as UTF-8 (when the declared
// encoding is UTF-8) or as character references (any other declared encoding, so the bytes
// always agree with the declaration). The C0 controls XML cannot carry are left out. An empty
// cell written as two quote characters reads back empty; a cell whose text is two quote
// characters goes as a CDATA section, which the reader takes as it stands. Records leave out the
// empty cells they do not write, so the reader places the fields of the grid's own documents by
// their names.

#include "RudUvud/exchange/XmlExchange.h"

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/exchange/CsvCodec.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/exchange/PlainReadBack.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

bool IsUtf8Name(const AnsiString& Encoding)
{
    return SameText(Encoding, "UTF-8") || SameText(Encoding, "UTF8");
}

void Quiet(void*, const char*, ...) {}

// Whether a document of ASCII text with character references may declare the encoding: UTF-8, or
// a name written as the XML declaration allows that names an encoding the XML library decodes
// with every ASCII character as its own byte. The decoder itself is asked, so a name of a familiar
// shape that no encoding has (a family number never issued) is refused, as are encodings of wider
// code units and those whose bytes mean other letters (a reader would read other characters or
// none).
bool IsAsciiCompatibleName(const AnsiString& Encoding)
{
    auto Letter = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); };
    if (Encoding.empty() || !Letter(Encoding[0]))
        return false;
    for (char C : Encoding)
        if (!Letter(C) && !(C >= '0' && C <= '9') && C != '.' && C != '_' && C != '-')
            return false;
    if (IsUtf8Name(Encoding))
        return true;
    xmlCharEncodingHandlerPtr Handler = xmlFindCharEncodingHandler(Encoding.c_str());
    if (!Handler)
        return false;
    // What the writer puts in such a document: tab, line ends and the printable ASCII characters.
    std::string Ascii = "\t\n\r";
    for (char C = 0x20; C < 0x7F; ++C)
        Ascii += C;
    // A decoder that fails on these bytes says so through the library's error channel: the answer
    // is the refusal, so the message is kept quiet.
    const xmlGenericErrorFunc WasError = xmlGenericError;
    void* const WasContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, Quiet);
    TScopeExit Loud([&] { xmlSetGenericErrorFunc(WasContext, WasError); });
    xmlBufferPtr In = xmlBufferCreate(), Out = xmlBufferCreate();
    bool Same = false;
    if (In && Out &&
        xmlBufferAdd(In, reinterpret_cast<const xmlChar*>(Ascii.data()), static_cast<int>(Ascii.size())) ==
            0) {
        const int N = xmlCharEncInFunc(Handler, Out, In);
        Same = N >= 0 && static_cast<std::size_t>(xmlBufferLength(Out)) == Ascii.size() &&
               std::memcmp(xmlBufferContent(Out), Ascii.data(), Ascii.size()) == 0;
    }
    xmlBufferFree(In);
    xmlBufferFree(Out);
    xmlCharEncCloseFunc(Handler);
    return Same;
}

} // namespace

AnsiString xmlexchange::EscapeText(const AnsiString& Cell, bool Utf8)
{
    const WideString W =
        (Cell.size() >= 2 && Cell[0] == '|' && Cell[1] == '\\') ? DecodeWideStr(Cell) : UTF8Decode(Cell);
    AnsiString Out;
    Out.reserve(W.size() + 8);
    for (std::size_t I = 0; I < W.size();) {
        const char32_t C = NextWideChar(W, I); // a lone surrogate reads as U+FFFD
        switch (C) {
        case '&':
            Out += "&amp;";
            continue;
        case '<':
            Out += "&lt;";
            continue;
        case '>':
            Out += "&gt;";
            continue;
        case '"':
            Out += "&quot;";
            continue;
        case '\r':
            Out += "&#13;";
            continue;
        case '$':
            // Files of the earlier writer carry the ampersand as "$amp;", and the reader takes
            // it back for a document that holds no reference to a dollar sign: the dollar of a
            // text's own "$amp;" goes as one.
            if (W.compare(I, 4, u"amp;") == 0) {
                Out += "&#36;";
                continue;
            }
            break;
        default:
            break;
        }
        if ((C < 0x20 && C != '\t' && C != '\n') || C == 0xFFFE || C == 0xFFFF)
            continue;
        if (C < 0x80 || Utf8) {
            AppendUtf8(Out, C);
        } else {
            char Buf[16];
            std::snprintf(Buf, sizeof Buf, "&#x%X;", static_cast<unsigned>(C));
            Out += Buf;
        }
    }
    return Out;
}

namespace {

bool IsNameStartChar(char32_t C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || (C >= 0xC0 && C <= 0xD6) ||
           (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
           (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
           (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
           (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C)
{
    return IsNameStartChar(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
           (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

// Element names come from the caller: only names XML accepts are written, so the document is
// never malformed by a name. That is the name characters of XML itself, in valid UTF-8, without
// a colon (a prefix no namespace declares makes the document unreadable to namespace-aware
// readers), and ASCII only when the declared encoding is not UTF-8 (a name cannot be written as
// character references).
void CheckElementName(const AnsiString& Name, bool Utf8 = true)
{
    const WideString W = UTF8Decode(Name);
    bool Ok = !Name.empty() && UTF8Encode(W) == Name;
    for (std::size_t I = 0; Ok && I < W.size();) {
        const bool First = I == 0;
        const char32_t C = NextWideChar(W, I);
        Ok = (First ? IsNameStartChar(C) : IsNameChar(C)) && (Utf8 || C < 0x80);
    }
    if (Ok && Name.size() >= 3 && SameText(Name.substr(0, 3), "xml"))
        Ok = false;
    if (!Ok)
        throw ERudUvudError("Invalid XML element name \"" + Name + "\"");
}

// The position a field name of the grid's own ("FIELD" and a number) stands for, else -1.
Integer FieldPosition(const AnsiString& Name)
{
    if (Name.size() < 6 || Name.size() > 12 || Name.compare(0, 5, "FIELD") != 0 ||
        (Name[5] == '0' && Name.size() > 6))
        return -1;
    Int64 N = 0;
    for (std::size_t I = 5; I < Name.size(); ++I) {
        if (Name[I] < '0' || Name[I] > '9')
            return -1;
        N = N * 10 + (Name[I] - '0');
    }
    return N < importlimits::MaxCols ? static_cast<Integer>(N) : -1;
}

// The text of a field of an earlier writer's file, which carries the ampersand as "$amp;".
void OlderAmpersands(AnsiString& S)
{
    if (S.find("$amp;") != AnsiString::npos)
        S = StringReplace(S, "$amp;", "&", rfReplaceAll);
}

} // namespace

void TDidAririzEvar::SaveToXML(const AnsiString& FileName, const AnsiString& ListName,
                               const AnsiString& RecordName, TStrings* FieldNames, bool WriteEmptyCells)
{
    if (!IsAsciiCompatibleName(XMLEncodingName()))
        throw ERudUvudError("Unsupported XML encoding \"" + XMLEncodingName() + "\"");
    const bool Utf8 = IsUtf8Name(XMLEncodingName());
    CheckElementName(ListName, Utf8);
    CheckElementName(RecordName, Utf8);
    // A grouped grid is written plain, every value in its own row (see WritePlain).
    std::optional<TGroupingChange> Plain;
    plainreadback::WritePlain(this, Plain);
    const Integer H = IncludeHiddenColumns() ? NumHiddenColumns() : 0;
    const Integer C0 = GetSaveStartCol(), C1 = GetSaveEndCol() + H;
    const Integer R0 = GetSaveStartRow(), R1 = GetSaveEndRow();
    // The reader places a record's fields by their names: a name given twice, or one of the
    // writer's own kind ("FIELD" and a position) given for another position, would send fields to
    // other columns, so such names are refused before anything is written.
    std::vector<AnsiString> Tags;
    std::unordered_set<AnsiString> Seen;
    for (Integer K = C0; K <= C1; ++K) {
        const Integer Pos = K - C0;
        AnsiString Tag =
            FieldNames && Pos < FieldNames->Count() ? FieldNames->Strings(Pos) : "FIELD" + IntToStr(Pos);
        CheckElementName(Tag, Utf8);
        if (const Integer Own = FieldPosition(Tag); Own >= 0 && Own != Pos)
            throw ERudUvudError("XML field name \"" + Tag + "\" stands for field " + IntToStr(Own) +
                                ", not for field " + IntToStr(Pos));
        if (!Seen.insert(Tag).second)
            throw ERudUvudError("Duplicate XML field name \"" + Tag + "\"");
        Tags.push_back(Tag);
    }
    // The name is one the declaration's grammar allows (checked above), written as it is.
    AnsiString Out = "<?xml version=\"1.0\" encoding=\"" + XMLEncodingName() + "\" ?>\r\n";
    Out += "<" + ListName + ">\r\n";
    ExportNotification(esExportStart, R0);
    Integer Last = -1;
    for (Integer R = R0; R <= R1; ++R) {
        ExportNotification(esExportNextRow, R);
        // A record that writes no field is an empty element: blank text in it would read back as
        // the text of a field.
        const std::size_t RecordAt = Out.size();
        Out += "<" + RecordName + ">\r\n";
        for (Integer K = C0; K <= C1; ++K) {
            const TStoredCell At{TRealCol(IncludeHiddenColumns() ? K : RemapCol(K)), TDisplRow(R)};
            const AnsiString& Tag = Tags[static_cast<std::size_t>(K - C0)];
            // A cell covered by a merged block has a place of its own, so the fields after it
            // stay in their columns when read back. Shown columns only, the block's first shown
            // cell holds its text when its base row or its base column is hidden.
            if (!(IncludeHiddenColumns() ? IsBaseCell(At) : StartsShownBlock(K, R))) {
                if (WriteEmptyCells || R == R0)
                    Out += "<" + Tag + "></" + Tag + ">\r\n";
                continue;
            }
            AnsiString S = SaveCell(At);
            if (S.empty()) {
                if (!WriteEmptyCells) {
                    // The first record names every field, in order, so that a column empty in
                    // every other record still has its place, and the first row its empty cells.
                    if (R == R0)
                        Out += "<" + Tag + "></" + Tag + ">\r\n";
                    continue;
                }
                if (EmptyCellsAsQuotes()) {
                    Out += "<" + Tag + ">" + xmlexchange::EscapeText("\"\"", Utf8) + "</" + Tag + ">\r\n";
                    continue;
                }
            }
            // A real text of two quote characters is what an empty cell is written as: it goes as
            // a CDATA section, which the reader takes as it stands.
            if (S == "\"\"")
                Out += "<" + Tag + "><![CDATA[\"\"]]></" + Tag + ">\r\n";
            else
                Out += "<" + Tag + ">" + xmlexchange::EscapeText(S, Utf8) + "</" + Tag + ">\r\n";
        }
        if (Out.size() == RecordAt + RecordName.size() + 4)
            Out.resize(RecordAt + RecordName.size() + 2);
        Out += "</" + RecordName + ">\r\n";
        FileProgress(R - R0, R1 - R0, Last);
    }
    Out += "</" + ListName + ">\r\n";
    ExportNotification(esExportDone, -1);
    try {
        csvcodec::WriteFileAtomic(FileName, Out);
    } catch (const Exception&) {
        throw ERudUvudError("Cannot Create file " + FileName);
    }
}

namespace {

// Entity references are kept as references and expanded when a field's text is taken. A small
// file can hold a large entity used many times over (or entities made of other entities): a
// document whose references would add more text than this is refused.
constexpr std::size_t MaxEntityText = 10000000;

// The reader's first error, the one to report (later ones follow from it).
struct TFirstError {
    bool Seen = false;
    Integer Code = 0, Line = 0;
};

void KeepFirstError(void* Data, xmlErrorPtr E)
{
    auto* F = static_cast<TFirstError*>(Data);
    if (F->Seen || !E || E->level < XML_ERR_ERROR)
        return;
    F->Seen = true;
    F->Code = E->code;
    F->Line = E->line;
}

AnsiString Utf8(const xmlChar* S)
{
    return S ? AnsiString(reinterpret_cast<const char*>(S)) : AnsiString();
}

void AppendUtf8(AnsiString& Out, const xmlChar* S)
{
    if (S)
        Out += reinterpret_cast<const char*>(S);
}

// What a record does to the walk's place, kept aside while it is not yet known whether the
// element around it is a list of fields or one field (see TXmlStream::Element).
struct TWalkStep {
    enum TKind { Put, NextRow, NextRowFromRestart, NextRestart } Kind;
    AnsiString Name, Text;
};
using TSteps = std::vector<TWalkStep>;

// The document read front to back with libxml2's streaming reader, so that only the element
// being read is held and a document beyond the limits stops at the first field past them (Store
// raises). The walk gives the fields the places a walk over the whole document tree gives them:
// - the root's children are the records; each starts at column 0 and, unless rows come from
//   attributes, takes a row of its own;
// - an element's attributes are fields, in order; with rows from attributes an element that has
//   any starts a row at the restart column;
// - an element with more than one child (elements, text that is not blank, CDATA, comments,
//   processing instructions) is a list: the row advances once with rows from attributes (unless
//   its attributes did that), the restart column moves one to the right, and each child is walked;
// - any other element with one child, or without children and attributes, is one field: its
//   name and its text (all text inside it, references expanded).
class TXmlStream {
public:
    TXmlStream(xmlTextReaderPtr Reader, const AnsiString& FileName, bool RowsFromAttributes, Integer FC,
               Integer FR, bool EmptyCellsAsQuotes, const xmlexchange::TStoreField& Store)
        : R(Reader), FileName(FileName), RowsFromAttributes(RowsFromAttributes), FC(FC), FR(FR),
          EmptyCellsAsQuotes(EmptyCellsAsQuotes), Store(Store)
    {
    }

    void Document()
    {
        // The root element.
        while (Read() && xmlTextReaderNodeType(R) != XML_READER_TYPE_ELEMENT) {
        }
        if (xmlTextReaderNodeType(R) != XML_READER_TYPE_ELEMENT)
            return;
        if (!xmlTextReaderIsEmptyElement(R)) {
            const int Depth = xmlTextReaderDepth(R);
            Integer Record = 0;
            while (Read()) {
                const int Type = xmlTextReaderNodeType(R);
                if (Type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(R) == Depth)
                    break;
                if (!Counts(Type)) {
                    Child(nullptr, nullptr);
                    continue;
                }
                CurCol = 0;
                RestartCol = 1;
                if (RowsFromAttributes && Record == 0 && !(Type == XML_READER_TYPE_ELEMENT && HasFields()))
                    CurRow = -1;
                Child(nullptr, nullptr);
                if (!RowsFromAttributes)
                    ++CurRow;
                ++Record;
            }
        }
        // The rest of the document is read too: a document that is not well-formed anywhere is
        // refused whole.
        while (Read()) {
        }
    }

private:
    bool Read()
    {
        const int Result = xmlTextReaderRead(R);
        if (Result < 0)
            Failed = true;
        if (Failed)
            throw xmlexchange::EXmlReadError();
        return Result == 1;
    }

    // Whether a node of this kind is one of its parent's children (blank text is not).
    bool Counts(int Type) const
    {
        switch (Type) {
        case XML_READER_TYPE_ELEMENT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_COMMENT:
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
            return true;
        case XML_READER_TYPE_TEXT: {
            for (const xmlChar* P = xmlTextReaderConstValue(R); P && *P; ++P)
                if (*P != ' ' && *P != '\t' && *P != '\r' && *P != '\n')
                    return true;
            return false;
        }
        default:
            return false;
        }
    }

    // Whether the element at the reader has attributes (namespace declarations are none).
    bool HasFields()
    {
        bool Any = false;
        if (xmlTextReaderHasAttributes(R) == 1) {
            while (xmlTextReaderMoveToNextAttribute(R) == 1)
                Any = Any || xmlTextReaderIsNamespaceDecl(R) != 1;
            xmlTextReaderMoveToElement(R);
        }
        return Any;
    }

    // Itself: the field is a record's own (a record without a field element in it), which is
    // never held.
    void Step(TSteps* Out, TWalkStep::TKind Kind, AnsiString Name = AnsiString(),
              AnsiString Text = AnsiString(), bool Itself = false)
    {
        if (Out) {
            Hold(Kind);
            Out->push_back(TWalkStep{Kind, std::move(Name), std::move(Text)});
            return;
        }
        switch (Kind) {
        case TWalkStep::Put:
            // Rows before the first (a first record without attributes in attribute mode)
            // have no place in the grid; they write over the same places again and are bounded
            // as fields that repeat a cell are.
            if (CurCol + FC >= 0 && CurRow + FR >= 0)
                Store(CurCol + FC, CurRow + FR, Name, std::move(Text), Itself);
            else if (++Placeless > importlimits::MaxRows)
                throw ERudUvudError("File " + FileName +
                                    " has too many fields that repeat a cell (more than " +
                                    IntToStr(importlimits::MaxRows) + ")");
            ++CurCol;
            break;
        case TWalkStep::NextRow:
            ++CurRow;
            break;
        case TWalkStep::NextRowFromRestart:
            ++CurRow;
            CurCol = RestartCol;
            break;
        case TWalkStep::NextRestart:
            ++RestartCol;
            break;
        }
    }

    // Steps held aside until it is known whether they count: they would land after the fields
    // already placed, each row of them in one row of the grid, so held steps beyond the limits
    // refuse the document at once, as they would when handed on (and a document whose fields
    // are then taken as one element's text is no table either).
    void Hold(TWalkStep::TKind Kind)
    {
        switch (Kind) {
        case TWalkStep::Put:
            if (++Held.Cols > importlimits::MaxCols)
                importlimits::CheckSize("File " + FileName, 1, Int64(Held.Cols));
            if (++Held.Fields > importlimits::MaxCells)
                importlimits::CheckCells("File " + FileName, Held.Fields);
            break;
        case TWalkStep::NextRow:
        case TWalkStep::NextRowFromRestart:
            Held.Cols = 0;
            if (++Held.Rows > importlimits::MaxRows)
                importlimits::CheckSize("File " + FileName, Held.Rows, 1);
            break;
        case TWalkStep::NextRestart:
            break;
        }
    }

    void Replay(TSteps& Steps, TSteps* Out)
    {
        if (Out) {
            // Still held: counted already.
            for (TWalkStep& S : Steps)
                Out->push_back(std::move(S));
        } else {
            for (TWalkStep& S : Steps)
                Step(Out, S.Kind, std::move(S.Name), std::move(S.Text));
        }
        Steps.clear();
    }

    // The text an entity reference stands for, counted against the document's allowance.
    void Reference(xmlNodePtr Node, AnsiString* Text)
    {
        if (!Node)
            return;
        Added += Expansion(xmlGetDocEntity(Node->doc, Node->name));
        if (Added > MaxEntityText) {
            Error.Seen = true;
            Error.Code = XML_ERR_ENTITY_LOOP;
            Error.Line = xmlTextReaderGetParserLineNumber(R);
            throw xmlexchange::EXmlReadError();
        }
        if (Text) {
            xmlChar* C = xmlNodeGetContent(Node);
            AppendUtf8(*Text, C);
            xmlFree(C);
        }
    }

    // The node at the reader and everything inside it: its steps go to Out (or are taken when
    // Out is null), its text is added to Text (when not null).
    void Child(TSteps* Out, AnsiString* Text)
    {
        switch (xmlTextReaderNodeType(R)) {
        case XML_READER_TYPE_ELEMENT:
            Element(Out, Text);
            break;
        case XML_READER_TYPE_CDATA:
            ++Sections;
            [[fallthrough]];
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            if (Text)
                AppendUtf8(*Text, xmlTextReaderConstValue(R));
            break;
        case XML_READER_TYPE_ENTITY_REFERENCE:
            Reference(xmlTextReaderCurrentNode(R), Text);
            break;
        default:
            break;
        }
    }

    void Element(TSteps* Out, AnsiString* Text)
    {
        const AnsiString Name = Utf8(xmlTextReaderConstName(R));
        const bool Record = !Out && !Text && xmlTextReaderDepth(R) == 1;
        bool HasAttributes = false, Advanced = false;
        if (xmlTextReaderHasAttributes(R) == 1) {
            while (xmlTextReaderMoveToNextAttribute(R) == 1) {
                if (xmlTextReaderIsNamespaceDecl(R) == 1)
                    continue;
                xmlNodePtr A = xmlTextReaderCurrentNode(R);
                AnsiString Value;
                for (xmlNodePtr C = A ? A->children : nullptr; C; C = C->next)
                    if (C->type == XML_ENTITY_REF_NODE)
                        Reference(C, nullptr);
                if (A) {
                    xmlChar* V = xmlNodeGetContent(A);
                    Value = Utf8(V);
                    xmlFree(V);
                }
                Step(Out, TWalkStep::Put, Utf8(xmlTextReaderConstName(R)), std::move(Value));
                HasAttributes = true;
            }
            xmlTextReaderMoveToElement(R);
        }
        if (RowsFromAttributes && HasAttributes) {
            Step(Out, TWalkStep::NextRowFromRestart);
            Advanced = true;
        }
        // The element's own text while it may still be a field; with an outer field reading
        // along, the outer text holds it.
        AnsiString Own;
        AnsiString* All = Text ? Text : &Own;
        const Integer SectionsBefore = Sections;
        const std::size_t From = All->size();
        Integer Count = 0;
        TSteps First; // the first child's steps, until a second child shows this is a list
        // Where the text of a lone child element lies in All: the blank text around it is layout
        // (a record holding one field is written one tag to a line), not part of the field.
        bool LoneElement = false;
        std::size_t ElementFrom = 0, ElementTo = 0;
        // A lone child element is the field: its name is the field's name.
        AnsiString LoneName;
        if (!xmlTextReaderIsEmptyElement(R)) {
            const int Depth = xmlTextReaderDepth(R);
            while (Read()) {
                const int Type = xmlTextReaderNodeType(R);
                if (Type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(R) == Depth)
                    break;
                const bool List = Count > 1;
                AnsiString* Along = List && !Text ? nullptr : All;
                if (!Counts(Type)) {
                    Child(nullptr, Along);
                    continue;
                }
                ++Count;
                if (Count == 1) {
                    LoneElement = Type == XML_READER_TYPE_ELEMENT;
                    if (LoneElement)
                        LoneName = Utf8(xmlTextReaderConstName(R));
                    ElementFrom = All->size();
                    Child(&First, Along);
                    ElementTo = All->size();
                    continue;
                }
                if (Count == 2) {
                    if (RowsFromAttributes && !Advanced)
                        Step(Out, TWalkStep::NextRow);
                    Step(Out, TWalkStep::NextRestart);
                    Replay(First, Out);
                    if (!Out)
                        Held = THeld();
                    if (!Text)
                        Own.clear();
                    Along = Text;
                }
                Child(Out, Along);
            }
        }
        if (!Out)
            Held = THeld();
        if (Count > 1)
            return;
        if (LoneElement) {
            const auto Blank = [&](std::size_t B, std::size_t E) {
                for (std::size_t I = B; I < E; ++I)
                    if ((*All)[I] != ' ' && (*All)[I] != '\t' && (*All)[I] != '\r' && (*All)[I] != '\n')
                        return false;
                return true;
            };
            LoneElement = Blank(From, ElementFrom) && Blank(ElementTo, All->size());
        }
        if (Count == 1 || !HasAttributes) {
            // The element's own text is taken whole, without a copy; inside an outer field the
            // outer text keeps it too.
            AnsiString Field = LoneElement   ? All->substr(ElementFrom, ElementTo - ElementFrom)
                               : All == &Own ? std::move(Own)
                                             : All->substr(From);
            // Two quote characters stand for an empty cell, unless they came in a CDATA section:
            // that is the text itself.
            if (EmptyCellsAsQuotes && Field == "\"\"" && Sections == SectionsBefore)
                Field.clear();
            Step(Out, TWalkStep::Put, LoneElement ? LoneName : Name, std::move(Field),
                 Record && !LoneElement);
        }
    }

    // The length of an entity's text with the references inside it expanded, capped just past
    // the allowance; an entity that refers to itself counts as over it.
    std::size_t Expansion(xmlEntityPtr E)
    {
        if (!E)
            return 0;
        auto [At, Fresh] = Sizes.try_emplace(E, MaxEntityText + 1);
        if (!Fresh)
            return At->second;
        const std::size_t Size =
            E->children ? Measure(E->children) : std::size_t(std::max(0, xmlStrlen(E->content)));
        Sizes[E] = Size;
        return Size;
    }
    std::size_t Measure(xmlNodePtr N)
    {
        std::size_t Size = 0;
        for (; N && Size <= MaxEntityText; N = N->next) {
            if (N->type == XML_ENTITY_REF_NODE) {
                Size += Expansion(xmlGetDocEntity(N->doc, N->name));
            } else if (N->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr A = N->properties; A; A = A->next)
                    Size += Measure(A->children);
                Size += Measure(N->children);
            } else if (N->content) {
                Size += xmlStrlen(N->content);
            }
        }
        return std::min(Size, MaxEntityText + 1);
    }

public:
    TFirstError Error;
    bool Failed = false;

private:
    xmlTextReaderPtr R;
    const AnsiString& FileName;
    bool RowsFromAttributes;
    Integer FC, FR;
    bool EmptyCellsAsQuotes;
    const xmlexchange::TStoreField& Store;
    Integer CurCol = 0, CurRow = 0, RestartCol = 1;
    // CDATA sections read so far.
    Integer Sections = 0;
    std::unordered_map<xmlEntityPtr, std::size_t> Sizes;
    std::size_t Added = 0;
    // Fields that have no place in the grid.
    Integer Placeless = 0;
    // The steps held aside (see Hold): fields in their last row, rows, fields.
    struct THeld {
        Integer Cols = 0, Rows = 0;
        Int64 Fields = 0;
    } Held;
};

// The file as libxml2 takes it, a piece at a time. libxml2 reads a start tag whole before it
// hands on the element, and its work grows with the square of the number of attributes the tag
// has; every attribute is a field of one row. So the bytes are looked at before libxml2 has them:
// a start tag of more attributes than a row has columns ends the reading there.
class TFileSource {
public:
    // A regular file only: a FIFO named here would keep the reader waiting for a writer for good.
    explicit TFileSource(const AnsiString& FileName)
    {
        const int Fd = csvcodec::OpenRegularFile(FileName);
        if (Fd >= 0 && !(F = ::fdopen(Fd, "rb")))
            ::close(Fd);
    }
    ~TFileSource()
    {
        if (F)
            std::fclose(F);
    }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    bool Opened() const { return F != nullptr; }

    static int Read(void* Context, char* Buffer, int Len)
    {
        auto* S = static_cast<TFileSource*>(Context);
        if (S->Refused || !S->F || Len <= 0)
            return -1;
        const std::size_t N = std::fread(Buffer, 1, static_cast<std::size_t>(Len), S->F);
        if (N == 0 && std::ferror(S->F))
            return -1;
        S->Fed += N;
        S->Scan(reinterpret_cast<const unsigned char*>(Buffer), N);
        return S->Refused ? -1 : static_cast<int>(N);
    }
    static int Close(void*) { return 0; }

    bool Refused = false;
    std::size_t Fed = 0;
    // The document holds a character reference to a dollar sign (see EscapeText).
    bool DollarReference = false;

private:
    void Scan(const unsigned char* P, std::size_t N)
    {
        for (std::size_t I = 0; I < N && !Refused; ++I) {
            if (Start.size() < 4) {
                Start.push_back(P[I]);
                if (Start.size() == 4)
                    Detect();
            }
            if (Width == 1) {
                Character(P[I]);
            } else if (Half < 0) {
                Half = P[I];
            } else {
                Character(BigEndian ? (unsigned(Half) << 8) | P[I] : (unsigned(P[I]) << 8) | unsigned(Half));
                Half = -1;
            }
        }
    }
    // Documents in UTF-16 (with a byte order mark or starting "<?") are read by code units; in
    // any other encoding the characters of markup are single bytes.
    void Detect()
    {
        const auto Is = [this](unsigned A, unsigned B, unsigned C, unsigned D) {
            return Start[0] == A && Start[1] == B && Start[2] == C && Start[3] == D;
        };
        const bool Be = (Start[0] == 0xFE && Start[1] == 0xFF) || Is(0, '<', 0, '?');
        const bool Le = (Start[0] == 0xFF && Start[1] == 0xFE) || Is('<', 0, '?', 0);
        if (!Be && !Le)
            return;
        // Only the first unit has been looked at (as a byte): start again by units.
        Width = 2;
        BigEndian = Be;
        Half = -1;
        State = TState::Text;
        Character(BigEndian ? (unsigned(Start[0]) << 8) | Start[1] : (unsigned(Start[1]) << 8) | Start[0]);
        Half = Start[2];
    }
    // Character references are taken as the characters they stand for: in an entity's value
    // they are replaced when it is declared, and the markup they spell is parsed where the
    // entity is used.
    void Character(unsigned C)
    {
        switch (Ref) {
        case TRef::None:
            if (C == '&') {
                Ref = TRef::Amp;
                return;
            }
            break;
        case TRef::Amp:
            Ref = C == '#' ? TRef::Hash : TRef::None;
            if (Ref == TRef::Hash) {
                Value = 0;
                return;
            }
            break;
        case TRef::Hash:
            if (C == 'x') {
                Ref = TRef::Hex;
                return;
            }
            Ref = TRef::Dec;
            [[fallthrough]];
        case TRef::Dec:
        case TRef::Hex: {
            const bool Hex = Ref == TRef::Hex;
            int Digit = -1;
            if (C >= '0' && C <= '9')
                Digit = int(C - '0');
            else if (Hex && C >= 'a' && C <= 'f')
                Digit = int(C - 'a' + 10);
            else if (Hex && C >= 'A' && C <= 'F')
                Digit = int(C - 'A' + 10);
            if (Digit >= 0) {
                Value = std::min<unsigned>(Value * (Hex ? 16 : 10) + unsigned(Digit), 0x110000);
                return;
            }
            Ref = TRef::None;
            if (C == ';') {
                if (Value == '$')
                    DollarReference = true;
                Unit(Value);
                return;
            }
            break;
        }
        }
        Unit(C);
    }
    void Unit(unsigned C)
    {
        switch (State) {
        case TState::Text:
            if (C == '<')
                State = TState::Open;
            break;
        case TState::Open:
            if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || C == ':' || C >= 0x80) {
                State = TState::Tag;
                Quote = 0;
                Equals = 0;
            } else if (C != '<') {
                State = TState::Text;
            }
            break;
        case TState::Tag:
            if (C == '<') {
                // Not allowed in a tag or an attribute value: the parser stops there.
                State = TState::Open;
            } else if (Quote) {
                if (C == Quote)
                    Quote = 0;
            } else if (C == '"' || C == '\'') {
                Quote = C;
            } else if (C == '>') {
                State = TState::Text;
            } else if (C == '=' && ++Equals > importlimits::MaxCols) {
                Refused = true;
            }
            break;
        }
    }

    std::FILE* F = nullptr;
    std::vector<unsigned char> Start;
    int Width = 1, Half = -1;
    bool BigEndian = false;
    enum class TState { Text, Open, Tag } State = TState::Text;
    unsigned Quote = 0;
    Integer Equals = 0;
    enum class TRef { None, Amp, Hash, Dec, Hex } Ref = TRef::None;
    unsigned Value = 0;
};

} // namespace

bool xmlexchange::ReadDocument(const AnsiString& FileName, bool RowsFromAttributes, Integer FC, Integer FR,
                               bool EmptyCellsAsQuotes, const TStoreField& Store, std::size_t* BytesRead)
{
    if (!FileExists(FileName))
        throw Exception("XML file not found");
    // The file's bytes as they are (a compressed file is not unpacked: it could hide any size),
    // through the source that watches them.
    TFileSource Source(FileName);
    if (!Source.Opened())
        throw Exception("XMLDOM Parsing error " + IntToStr(XML_ERR_DOCUMENT_EMPTY) + " on line 0");
    // No network, no entity substitution (so no external or recursive expansion), and errors
    // kept for the message instead of printed.
    xmlTextReaderPtr Reader =
        xmlReaderForIO(TFileSource::Read, TFileSource::Close, &Source, FileName.c_str(), nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    TScopeExit Count([&] {
        if (BytesRead)
            *BytesRead = Source.Fed;
    });
    if (!Reader)
        throw Exception("XMLDOM Parsing error " + IntToStr(XML_ERR_DOCUMENT_EMPTY) + " on line 0");
    TScopeExit Free([Reader] { xmlFreeTextReader(Reader); });
    TXmlStream Stream(Reader, FileName, RowsFromAttributes, FC, FR, EmptyCellsAsQuotes, Store);
    xmlTextReaderSetStructuredErrorHandler(Reader, KeepFirstError, &Stream.Error);
    try {
        Stream.Document();
    } catch (const EXmlReadError&) {
        if (Source.Refused)
            importlimits::CheckSize("File " + FileName, 1, Int64(importlimits::MaxCols) + 1);
        Integer Code = Stream.Error.Code, Line = Stream.Error.Line;
        if (!Stream.Error.Seen) {
            Code = XML_ERR_DOCUMENT_EMPTY;
            Line = 0;
        }
        throw Exception("XMLDOM Parsing error " + IntToStr(Code) + " on line " + IntToStr(Line));
    }
    return !Source.DollarReference;
}

namespace {

// The column (from the first one read) of every field name, when a document's records name their
// fields as the grid writes them: "FIELD" and the position, and the names the program gave, in one
// order every record keeps and the records together fix, for the positions left. Each
// record (the fields of one row, in the order read) names a field once, in increasing columns.
// Free fields (a record without fields reads as one field of blank text under the record's name)
// take no part. False, Column untouched, for any other document (a name twice in a record, names
// in a circle): its fields stay where their order puts them.
template <class TFields>
bool PlaceByName(const TFields& Fields, const std::vector<bool>& Free, const std::vector<AnsiString>& Named,
                 std::vector<Integer>& Column)
{
    std::vector<bool> Used(Named.size(), false);
    for (std::size_t I = 0; I < Fields.size(); ++I)
        if (!Free[I])
            Used[static_cast<std::size_t>(Fields[I].Name)] = true;
    std::vector<Integer> Ref(Named.size(), -1);
    std::vector<std::size_t> Given;
    Integer FirstOwn = MaxInt;
    for (std::size_t I = 0; I < Named.size(); ++I)
        if (Used[I]) {
            Ref[I] = FieldPosition(Named[I]);
            if (Ref[I] < 0)
                Given.push_back(I);
            else
                FirstOwn = std::min(FirstOwn, Ref[I]);
        }
    if (Given.empty() && FirstOwn == MaxInt)
        return false;
    if (!Given.empty()) {
        // The order of the names given, from the names that follow each other in a record: it
        // must be the only one they allow.
        std::vector<std::vector<std::size_t>> Next(Named.size());
        std::vector<std::size_t> Before(Named.size(), 0);
        std::set<std::pair<std::size_t, std::size_t>> Pairs;
        for (std::size_t I = 1; I < Fields.size(); ++I) {
            const std::size_t A = static_cast<std::size_t>(Fields[I - 1].Name),
                              B = static_cast<std::size_t>(Fields[I].Name);
            if (Free[I] || Free[I - 1] || Fields[I].Row != Fields[I - 1].Row || Ref[A] >= 0 || Ref[B] >= 0)
                continue;
            if (A == B)
                return false;
            if (Pairs.insert({A, B}).second) {
                Next[A].push_back(B);
                ++Before[B];
            }
        }
        // Names no record puts in order between them (a record leaves out one or the other) go
        // as far left as the records let them first, then in the order they first came.
        std::vector<Integer> Least(Named.size(), 0);
        for (std::size_t I = 0, At = 0; I < Fields.size(); ++I) {
            At = I > 0 && Fields[I].Row == Fields[I - 1].Row ? At + 1 : 0;
            Integer& L = Least[static_cast<std::size_t>(Fields[I].Name)];
            L = std::max(L, static_cast<Integer>(At));
        }
        // The names free to go next, the leftmost first: kept ordered, so that a document of many
        // names (a hostile one may hold one per record) is placed in n log n, not n squared.
        std::set<std::pair<Integer, std::size_t>> Ready;
        for (std::size_t G : Given)
            if (Before[G] == 0)
                Ready.emplace(Least[G], G);
        Integer Rank = 0;
        while (!Ready.empty()) {
            const std::size_t N = Ready.begin()->second;
            Ready.erase(Ready.begin());
            Ref[N] = Rank++;
            for (std::size_t M : Next[N])
                if (--Before[M] == 0)
                    Ready.emplace(Least[M], M);
        }
        if (static_cast<std::size_t>(Rank) != Given.size())
            return false; // names in a circle
        // The names given take the positions the grid's own names leave free, in their order
        // (the writer gives its own name only to a position no name was given for).
        if (FirstOwn != MaxInt) {
            std::vector<Integer> Own;
            for (std::size_t I = 0; I < Named.size(); ++I)
                if (Used[I] && FieldPosition(Named[I]) >= 0)
                    Own.push_back(Ref[I]);
            std::sort(Own.begin(), Own.end());
            std::vector<Integer> Open(Given.size());
            std::size_t O = 0;
            for (Integer P = 0, N = 0; N < Rank; ++P) {
                while (O < Own.size() && Own[O] < P)
                    ++O;
                if (O < Own.size() && Own[O] == P)
                    continue;
                Open[static_cast<std::size_t>(N++)] = P;
            }
            for (std::size_t G : Given)
                Ref[G] = Open[static_cast<std::size_t>(Ref[G])];
        }
    }
    // Every record keeps that order.
    for (std::size_t I = 1; I < Fields.size(); ++I)
        if (!Free[I] && !Free[I - 1] && Fields[I].Row == Fields[I - 1].Row &&
            Ref[static_cast<std::size_t>(Fields[I].Name)] <=
                Ref[static_cast<std::size_t>(Fields[I - 1].Name)])
            return false;
    Column = std::move(Ref);
    return true;
}

} // namespace

void TDidAririzEvar::LoadFromXML(const AnsiString& FileName, bool RowsFromAttributes)
{
    // The document holds the grid plain (see SaveToXML): its records go into the rows of the grid
    // ungrouped, and the grouping is laid on again over them.
    plainreadback::ReadPlain(this, [&] {
        // Records go back to the rows SaveToXML takes them from: from row 0 when the fixed cells are
        // written too, else from the first row below the fixed ones.
        const bool Fixed = IncludeFixedCells();
        const Integer FC = Fixed ? 0 : FixedCols(), FR = Fixed ? 0 : FixedRows();
        // Every field is read before the grid changes: a document beyond the limits is refused as a
        // whole, and the grid is sized once.
        // The texts are handed on from the reader to the cells without a copy, kept meanwhile in
        // lists that grow without moving what they hold; the names only matter for the header row.
        struct TField {
            Integer Col, Row;
            AnsiString Text;
            Integer Name; // in Named
            bool Record;  // a record's own field (see ReadDocument)
        };
        // The names of the fields, each once, for placing the fields by name (see PlaceByName).
        std::vector<AnsiString> Named;
        std::unordered_map<AnsiString, Integer> NameIds;
        std::deque<TField> Fields;
        std::deque<AnsiString> FieldNames;
        const bool Names = IncludeFixedCells();
        Integer MaxCol = FC, MaxRow = FR;
        std::size_t Bytes = 0;
        // Fields come in row by row, left to right; one that does not (records that take no row of
        // their own put their fields in the same cells again) may repeat a cell, and then replaces
        // the text it had where it is kept, so that the fields held never outnumber the grid's
        // cells. Their places are looked up only from the first such field on.
        std::unordered_map<Int64, std::size_t> Places;
        auto Key = [](Integer Col, Integer Row) { return (Int64(Row) << 32) | std::uint32_t(Col); };
        Int64 Last = -1;
        Integer Repeats = 0;
        const bool Older = xmlexchange::ReadDocument(
            FileName, RowsFromAttributes, FC, FR, EmptyCellsAsQuotes(),
            [&](Integer Col, Integer Row, const AnsiString& Name, AnsiString&& Text, bool Record) {
                // Checked as the fields stream in: the grid they make, how many there are
                // and the text they hold.
                importlimits::Check(FileName, std::max(MaxRow, Row) + 1, std::max(MaxCol, Col) + 1);
                const Int64 K = Key(Col, Row);
                if (K <= Last && Places.empty())
                    for (std::size_t I = 0; I < Fields.size(); ++I)
                        Places.emplace(Key(Fields[I].Col, Fields[I].Row), I);
                Last = std::max(Last, K);
                if (!Places.empty()) {
                    const auto [At, Fresh] = Places.emplace(K, Fields.size());
                    if (!Fresh) {
                        // A document that writes over its cells again and again is no table.
                        if (++Repeats > importlimits::MaxRows)
                            throw ERudUvudError("File " + FileName +
                                                " has too many fields that repeat a cell (more than " +
                                                IntToStr(importlimits::MaxRows) + ")");
                        TField& F = Fields[At->second];
                        Bytes = Bytes - F.Text.size() + Text.size();
                        importlimits::CheckBytes("File " + FileName, Int64(Bytes));
                        F.Text = std::move(Text);
                        if (Names && FieldNames[At->second].empty())
                            FieldNames[At->second] = Name;
                        return;
                    }
                }
                importlimits::CheckCells("File " + FileName, Int64(Fields.size()) + 1);
                Bytes += Text.size() + (Names ? Name.size() : 0);
                const auto [Id, New] = NameIds.try_emplace(Name, static_cast<Integer>(Named.size()));
                if (New) {
                    Named.push_back(Name);
                    Bytes += Names ? 0 : Name.size();
                }
                importlimits::CheckBytes("File " + FileName, Int64(Bytes));
                Fields.push_back({Col, Row, std::move(Text), Id->second, Record});
                if (Names)
                    FieldNames.push_back(Name);
                MaxCol = std::max(MaxCol, Col);
                MaxRow = std::max(MaxRow, Row);
            });
        // The earlier writer put "$amp;" for every ampersand and never wrote a character reference;
        // this writer writes the dollar of a text's own "$amp;" as one. So in a document without
        // such a reference "$amp;" is an ampersand (a file of the earlier writer, or one that cannot
        // be told from it), and in any other it is the text itself.
        if (Older)
            for (TField& F : Fields)
                OlderAmpersands(F.Text);
        // A record leaves out the empty cells it does not write: its fields are placed by their names
        // where these are the ones the grid writes, so that a field after a left-out one comes back to
        // its own column. Documents that take their rows from attributes, or that come back to cells
        // already read, are placed as they are read.
        if (!RowsFromAttributes && Places.empty()) {
            // A record without fields reads as a field of blank text under the record's own name:
            // that name is no field's. A field element alone in its record is placed by its name,
            // whatever its text.
            std::vector<bool> Free(Fields.size(), false);
            for (std::size_t I = 0; I < Fields.size(); ++I)
                Free[I] = Fields[I].Record && (I == 0 || Fields[I - 1].Row != Fields[I].Row) &&
                          (I + 1 == Fields.size() || Fields[I + 1].Row != Fields[I].Row) &&
                          Fields[I].Text.find_first_not_of(" \t\r\n") == AnsiString::npos;
            std::vector<Integer> Column(Named.size(), -1);
            if (PlaceByName(Fields, Free, Named, Column)) {
                for (std::size_t I = 0; I < Fields.size(); ++I)
                    if (!Free[I]) {
                        Fields[I].Col = FC + Column[static_cast<std::size_t>(Fields[I].Name)];
                        MaxCol = std::max(MaxCol, Fields[I].Col);
                    }
                importlimits::Check(FileName, MaxRow + 1, MaxCol + 1);
            }
        }
        // An edit under way ends first, writing nothing: ended later, it would put its text over
        // what the file brought.
        CancelEdit();
        TReadBack Back(this);
        // A field's column is a real one when hidden columns are written too, else a shown one, as
        // SaveToXML writes them; the hidden columns are not counted twice. The fixed columns on the
        // right and the footer rows, which a file without fixed cells leaves out, stay after them.
        const bool Hidden = IncludeHiddenColumns();
        const Integer H = Hidden ? NumHiddenColumns() : 0;
        // A grid whose normal columns are all hidden writes records without fields, and one whose
        // normal rows are all hidden writes no record; either reads as fields of blank text (a
        // record's, or the list's own). Read back into a grid laid out the same way, that text has
        // no cell to go to but a fixed one (or one added for it): the file brings its rows only.
        const Integer SaveCols = GetSaveColCount() + H;
        if ((SaveCols <= 0 || GetSaveRowCount() <= 0) &&
            std::all_of(Fields.begin(), Fields.end(), [](const TField& F) {
                return F.Text.find_first_not_of(" \t\r\n") == AnsiString::npos;
            })) {
            Fields.clear();
            FieldNames.clear();
            MaxCol = FC - 1 + std::max<Integer>(0, SaveCols);
            if (GetSaveRowCount() <= 0)
                MaxRow = FR - 1;
        }
        DropCutLines();
        SetLoadColCount(ColCountForSaved(MaxCol + 1 - FC));
        SetLoadRowCount(MaxRow + 1 + (Fixed ? 0 : FixedFooters()));
        DropCutLines();
        // The file stands for the whole save range: a cell it leaves out is an empty cell of the
        // writer, so the range's texts go before the fields are stored. A covered cell of a merged
        // block keeps what it holds (see LoadSavedCell).
        for (Integer R = GetSaveStartRow(); R <= GetSaveEndRow(); ++R)
            for (Integer K = GetSaveStartCol(); K <= GetSaveEndCol() + H; ++K) {
                const TStoredCell At{Hidden ? TRealCol(K) : RealCol(TDisplCol(K)), TDisplRow(R)};
                if (!GetGridCell(At).empty() && !IsMergedNonBaseCell(At))
                    SetCells(At.Col.Value(), R, AnsiString());
            }
        // The names of the fields go to the header row where it is empty and no record fills it.
        std::vector<bool> HeaderFilled;
        if (Names)
            for (const TField& F : Fields)
                if (F.Row == 0) {
                    if (HeaderFilled.size() <= static_cast<std::size_t>(F.Col))
                        HeaderFilled.resize(static_cast<std::size_t>(F.Col) + 1);
                    HeaderFilled[static_cast<std::size_t>(F.Col)] = true;
                }
        for (std::size_t I = 0; I < Fields.size(); ++I) {
            TField& F = Fields[I];
            const TRealCol C = Hidden ? TRealCol(F.Col) : RealCol(TDisplCol(F.Col));
            const std::size_t K = static_cast<std::size_t>(F.Col);
            if (Names && (K >= HeaderFilled.size() || !HeaderFilled[K]) &&
                GetGridCell(TStoredCell{C, TDisplRow(0)}).empty())
                LoadCell(TStoredCell{C, TDisplRow(0)}, std::move(FieldNames[I]));
            plainreadback::LoadSavedCell(this, TStoredCell{C, TDisplRow(F.Row)}, std::move(F.Text));
        }
        CellsLoaded();
    });
}
