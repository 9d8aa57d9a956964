/*
 * Turns INI text into an ordered list of sections, each holding its entries, keeping comment lines
 * and any lines before the first section, and writes it back as CRLF text. TIniDocument holds that
 * model; section and key names are matched case-insensitively with AnsiSameText, and the first
 * match wins. TCustomIniFile builds the typed reads and writes (integer, bool, float, dates) on
 * ReadString and WriteString. TMemIniFile loads one document when constructed and writes it only
 * in UpdateFile. TIniFile loads the file afresh on every call and saves it after each change, so
 * its UpdateFile has nothing to do.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Strings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Line breaks are not blanks here: Parse strips the '\r' of a CRLF itself, and OneLine turns
// breaks into spaces before any trimming.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Trims both ends, e.g. "  a = b\t" gives "a = b"; an all-blank string gives "".
AnsiString TrimBlanks(const AnsiString& S)
{
    std::size_t begin = 0, end = S.size();
    while (begin < end && IsBlank(S[begin]))
        ++begin;
    while (end > begin && IsBlank(S[end - 1]))
        --end;
    return S.substr(begin, end - begin);
}

// A value or name must stay on its own line: a line break inside would start a new key, or a
// new section, when the file is read again.
AnsiString OneLine(const AnsiString& S)
{
    AnsiString result = S;
    for (char& c : result)
        if (c == '\r' || c == '\n')
            c = ' ';
    return result;
}

} // namespace

// ---- TIniDocument -----------------------------------------------------------------------------

void TIniDocument::Clear()
{
    FPreamble.clear();
    FSections.clear();
}

void TIniDocument::Parse(const AnsiString& Text)
{
    // Parsing replaces the document rather than merging into it.
    Clear();
    std::size_t pos = 0;
    // A byte-order mark is no part of the first line.
    if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    // Stays null until the first section header; entries seen before that go to FPreamble.
    TIniSection* current = nullptr;
    while (pos < Text.size()) {
        std::size_t end = Text.find('\n', pos);
        if (end == AnsiString::npos)
            end = Text.size();
        AnsiString line = Text.substr(pos, end - pos);
        // Moves past the '\n'; on the last line without one this passes the end and ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        AnsiString trimmed = TrimBlanks(line);
        if (trimmed.empty())
            continue;
        if (trimmed[0] == '[') {
            // The name ends at the first ']' (or with the line, when a damaged file lost it).
            auto close = trimmed.find(']');
            if (close == AnsiString::npos)
                close = trimmed.size();
            // "[Main" (no ']') gives "Main", "[ Main ] x" gives "Main", and "[]" gives an empty
            // name.
            AnsiString name = TrimBlanks(trimmed.substr(1, close - 1));
            // A header seen again reopens the earlier section, so duplicate headers merge their
            // entries into the first one.
            current = FindSection(name);
            if (!current)
                current = &AddSection(name);
            continue;
        }
        TIniEntry entry;
        if (trimmed[0] == ';') {
            entry.Comment = true;
            entry.Name = trimmed;
        } else {
            // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c".
            auto equals = trimmed.find('=');
            if (equals == AnsiString::npos) {
                // A line with no '=' is kept as a key with no value: FindEntry finds it and
                // ReadString gives an empty value.
                entry.Name = trimmed;
                entry.HasValue = false;
            } else {
                entry.Name = TrimBlanks(trimmed.substr(0, equals));
                entry.Value = TrimBlanks(trimmed.substr(equals + 1));
            }
        }
        // Lines before any section, keys included, are kept as plain text and are not reachable
        // through FindEntry.
        if (current)
            current->Entries.push_back(std::move(entry));
        else
            FPreamble.push_back(trimmed);
    }
}

AnsiString TIniDocument::Text() const
{
    AnsiString text;
    for (const auto& line : FPreamble)
        text += line + "\r\n";
    // Sections after the first get a blank separating line; none comes between the preamble and
    // the first section.
    bool first = true;
    for (const auto& section : FSections) {
        if (!first)
            text += "\r\n";
        first = false;
        text += "[" + section.Name + "]\r\n";
        for (const auto& entry : section.Entries) {
            // Comments and valueless keys are written back as they were read, so Parse(Text())
            // rebuilds the same entries.
            if (entry.Comment || !entry.HasValue)
                text += entry.Name + "\r\n";
            else
                text += entry.Name + "=" + entry.Value + "\r\n";
        }
    }
    return text;
}

TIniSection* TIniDocument::FindSection(const AnsiString& Name)
{
    for (auto& section : FSections)
        if (AnsiSameText(section.Name, Name))
            return &section;
    return nullptr;
}

TIniSection& TIniDocument::AddSection(const AnsiString& Name)
{
    FSections.push_back(TIniSection{Name, {}});
    return FSections.back();
}

TIniEntry* TIniDocument::FindEntry(const AnsiString& Section, const AnsiString& Ident)
{
    TIniSection* section = FindSection(Section);
    if (!section)
        return nullptr;
    // Comment lines are skipped, so a comment whose text equals a key name never matches.
    for (auto& entry : section->Entries)
        if (!entry.Comment && AnsiSameText(entry.Name, Ident))
            return &entry;
    return nullptr;
}

bool TIniDocument::ReadString(const AnsiString& Section, const AnsiString& Ident, AnsiString& Value)
{
    TIniEntry* entry = FindEntry(Section, Ident);
    if (!entry)
        return false;
    Value = entry->Value;
    return true;
}

void TIniDocument::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value)
{
    // Names and value are cleaned before the lookup, so "Key\n" finds an existing "Key"; a value
    // "a\r\nb" is stored as "a  b".
    AnsiString sectionName = TrimBlanks(OneLine(Section));
    AnsiString ident = TrimBlanks(OneLine(Ident));
    AnsiString value = TrimBlanks(OneLine(Value));
    if (TIniEntry* entry = FindEntry(sectionName, ident)) {
        entry->Value = value;
        // A key that was read without '=' gets one when it is next written.
        entry->HasValue = true;
        return;
    }
    TIniSection* section = FindSection(sectionName);
    if (!section)
        section = &AddSection(sectionName);
    // New keys go to the end of their section, and new sections to the end of the document.
    TIniEntry entry;
    entry.Name = ident;
    entry.Value = value;
    section->Entries.push_back(std::move(entry));
}

std::vector<AnsiString> TIniDocument::SectionNames() const
{
    std::vector<AnsiString> names;
    for (const auto& section : FSections)
        names.push_back(section.Name);
    return names;
}

std::vector<const TIniEntry*> TIniDocument::Entries(const AnsiString& Section)
{
    // The pointers address entries inside the document and hold only until it is next changed.
    std::vector<const TIniEntry*> entries;
    if (TIniSection* section = FindSection(Section))
        for (const auto& entry : section->Entries)
            if (!entry.Comment)
                entries.push_back(&entry);
    return entries;
}

// The bool lets TIniFile save only when something was actually removed.
bool TIniDocument::EraseSection(const AnsiString& Section)
{
    for (auto it = FSections.begin(); it != FSections.end(); ++it) {
        if (AnsiSameText(it->Name, Section)) {
            FSections.erase(it);
            return true;
        }
    }
    return false;
}

bool TIniDocument::DeleteKey(const AnsiString& Section, const AnsiString& Ident)
{
    TIniSection* section = FindSection(Section);
    if (!section)
        return false;
    for (auto it = section->Entries.begin(); it != section->Entries.end(); ++it) {
        if (!it->Comment && AnsiSameText(it->Name, Ident)) {
            section->Entries.erase(it);
            return true;
        }
    }
    return false;
}

bool TIniDocument::LoadFromFile(const AnsiString& FileName)
{
    // Clearing first means a file that cannot be read leaves an empty document, not the previous
    // contents.
    Clear();
    // Only a regular file is read: looked at by name first, so that a FIFO is never opened (that
    // would wait for a writer, or let one feed settings in), then through the descriptor, opened
    // without waiting, for something put in its place in between.
    const AnsiString& name = FileName;
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    AnsiString text;
    char buffer[65536];
    for (;;) {
        // Reading stops at end of file or at any error other than an interrupted call; whatever
        // was read by then is parsed.
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    Parse(text);
    return true;
}

void TIniDocument::SaveToFile(const AnsiString& FileName) const
{
    // Replaced whole, as every file the program saves: readers see the old file or the new one,
    // a full disk leaves the old file as it was, and the file keeps its links, other names,
    // owner, mode and extended attributes.
    const AnsiString text = Text();
    int error = 0;
    // Writes may be partial, so the loop resumes at the first unwritten byte; a write of zero
    // bytes counts as EIO.
    const bool written = WriteFileReplacing(FileName, [&](int fd) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    });
    if (!written) {
        // An error seen inside the callback takes precedence; otherwise errno from the replacement
        // step is used, and EIO when errno is zero.
        if (!error)
            error = errno ? errno : EIO;
        throw EFCreateError("Cannot create file \"" + FileName + "\". " + SysErrorMessage(error));
    }
}

// ---- TCustomIniFile ---------------------------------------------------------------------------

TCustomIniFile::TCustomIniFile(const AnsiString& FileName) : FFileName(FileName) {}

TCustomIniFile::~TCustomIniFile() = default;

// Lists keys through ReadSection, so a section with a header but no keys reads as absent here.
bool TCustomIniFile::SectionExists(const AnsiString& Section)
{
    TStringList names;
    ReadSection(Section, &names);
    return names.Count() > 0;
}

bool TCustomIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident)
{
    TStringList names;
    ReadSection(Section, &names);
    for (Integer i = 0; i < names.Count(); ++i)
        if (AnsiSameText(names.Strings(i), Ident))
            return true;
    return false;
}

Integer TCustomIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, Integer Default)
{
    AnsiString value = ReadString(Section, Ident, AnsiString());
    // "0x1F" becomes "$1F" before StrToIntDef; "0x" alone (size 2) is passed on unchanged.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
        value = "$" + value.substr(2);
    return StrToIntDef(value, Default);
}

void TCustomIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, Integer Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default)
{
    // The default travels as 1 or 0, and any stored non-zero integer, e.g. "2", reads as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

Double TCustomIniFile::ReadFloat(const AnsiString& Section, const AnsiString& Ident, Double Default)
{
    AnsiString value = ReadString(Section, Ident, AnsiString());
    // Parsed as Extended and narrowed to Double on return; an empty value goes straight to the
    // default.
    Extended result;
    if (!value.empty() && TryStrToFloat(value, result))
        return result;
    return Default;
}

void TCustomIniFile::WriteFloat(const AnsiString& Section, const AnsiString& Ident, Double Value)
{
    WriteString(Section, Ident, FloatToStr(Value));
}

TDateTime TCustomIniFile::ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default)
{
    AnsiString value = ReadString(Section, Ident, AnsiString());
    TDateTime result;
    // An empty value skips parsing and returns the default, as in ReadDateTime and ReadTime.
    return !value.empty() && TryStrToDate(value, result) ? result : Default;
}

TDateTime TCustomIniFile::ReadDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default)
{
    AnsiString value = ReadString(Section, Ident, AnsiString());
    TDateTime result;
    return !value.empty() && TryStrToDateTime(value, result) ? result : Default;
}

TDateTime TCustomIniFile::ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default)
{
    AnsiString value = ReadString(Section, Ident, AnsiString());
    TDateTime result;
    return !value.empty() && TryStrToTime(value, result) ? result : Default;
}

void TCustomIniFile::WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value)
{
    WriteString(Section, Ident, DateToStr(Value));
}

void TCustomIniFile::WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value)
{
    WriteString(Section, Ident, DateTimeToStr(Value));
}

void TCustomIniFile::WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value)
{
    WriteString(Section, Ident, TimeToStr(Value));
}

// ---- Shared list helpers ----------------------------------------------------------------------

namespace {

void FillSection(TIniDocument& Document, const AnsiString& Section, TStrings* Strings)
{
    // Every fill helper clears the list first, so an unknown section leaves it empty.
    TUpdateBracket Bracket(Strings);
    Strings->Clear();
    for (const TIniEntry* entry : Document.Entries(Section))
        Strings->Add(entry->Name);
}

void FillSections(TIniDocument& Document, TStrings* Strings)
{
    TUpdateBracket Bracket(Strings);
    Strings->Clear();
    for (const auto& name : Document.SectionNames())
        Strings->Add(name);
}

void FillSectionValues(TIniDocument& Document, const AnsiString& Section, TStrings* Strings)
{
    TUpdateBracket Bracket(Strings);
    Strings->Clear();
    for (const TIniEntry* entry : Document.Entries(Section))
        Strings->Add(entry->HasValue ? entry->Name + "=" + entry->Value : entry->Name);
}

} // namespace

// ---- TMemIniFile ------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const AnsiString& FileName)
    : TCustomIniFile(FileName), FDocument(std::make_unique<TIniDocument>())
{
    // The load result is ignored: a missing or unreadable file starts an empty document, and
    // writes stay in memory until UpdateFile.
    FDocument->LoadFromFile(FileName);
}

TMemIniFile::~TMemIniFile() = default;

AnsiString TMemIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                   const AnsiString& Default)
{
    AnsiString value;
    return FDocument->ReadString(Section, Ident, value) ? value : Default;
}

void TMemIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value)
{
    FDocument->WriteString(Section, Ident, Value);
}

void TMemIniFile::ReadSection(const AnsiString& Section, TStrings* Strings)
{
    FillSection(*FDocument, Section, Strings);
}

void TMemIniFile::ReadSections(TStrings* Strings)
{
    FillSections(*FDocument, Strings);
}

void TMemIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings)
{
    FillSectionValues(*FDocument, Section, Strings);
}

void TMemIniFile::EraseSection(const AnsiString& Section)
{
    FDocument->EraseSection(Section);
}

void TMemIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident)
{
    FDocument->DeleteKey(Section, Ident);
}

bool TMemIniFile::SectionExists(const AnsiString& Section)
{
    // Unlike the base version, a section with only a header counts as existing.
    return FDocument->FindSection(Section) != nullptr;
}

bool TMemIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident)
{
    return FDocument->FindEntry(Section, Ident) != nullptr;
}

void TMemIniFile::UpdateFile()
{
    FDocument->SaveToFile(FFileName);
}

void TMemIniFile::Clear()
{
    FDocument->Clear();
}

void TMemIniFile::GetStrings(TStrings* List)
{
    List->SetText(FDocument->Text());
}

void TMemIniFile::SetStrings(TStrings* List)
{
    // Replaces the whole document with the parsed list text, preamble included.
    FDocument->Parse(List->Text());
}

void TMemIniFile::Rename(const AnsiString& FileName, bool Reload)
{
    FFileName = FileName;
    // Without Reload the current contents stay and are saved under the new name by the next
    // UpdateFile.
    if (Reload)
        FDocument->LoadFromFile(FileName);
}

namespace {

void SaveThrough(const TIniDocument& Document, const AnsiString& FileName)
{
    try {
        Document.SaveToFile(FileName);
    } catch (const EFCreateError&) {
        // Only the creation failure is reworded; any other exception passes through unchanged.
        throw EIniFileException("Unable to write to " + FileName);
    }
}

} // namespace

// ---- TIniFile ---------------------------------------------------------------------------------

TIniFile::TIniFile(const AnsiString& FileName) : TCustomIniFile(FileName) {}

TIniFile::~TIniFile() = default;

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default)
{
    // Each call reads the file again, so it sees changes made by other writers, at the cost of
    // parsing the whole file each time.
    TIniDocument document;
    document.LoadFromFile(FFileName);
    AnsiString value;
    return document.ReadString(Section, Ident, value) ? value : Default;
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value)
{
    // Load, change, save as one call: the file is rewritten whole on every write.
    TIniDocument document;
    document.LoadFromFile(FFileName);
    document.WriteString(Section, Ident, Value);
    SaveThrough(document, FFileName);
}

void TIniFile::ReadSection(const AnsiString& Section, TStrings* Strings)
{
    TIniDocument document;
    document.LoadFromFile(FFileName);
    FillSection(document, Section, Strings);
}

void TIniFile::ReadSections(TStrings* Strings)
{
    TIniDocument document;
    document.LoadFromFile(FFileName);
    FillSections(document, Strings);
}

void TIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings)
{
    TIniDocument document;
    document.LoadFromFile(FFileName);
    FillSectionValues(document, Section, Strings);
}

void TIniFile::EraseSection(const AnsiString& Section)
{
    TIniDocument document;
    document.LoadFromFile(FFileName);
    // An unknown section leaves the file untouched, so erasing never creates a file.
    if (document.EraseSection(Section))
        SaveThrough(document, FFileName);
}

void TIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident)
{
    TIniDocument document;
    document.LoadFromFile(FFileName);
    if (document.DeleteKey(Section, Ident))
        SaveThrough(document, FFileName);
}

bool TIniFile::SectionExists(const AnsiString& Section)
{
    TIniDocument document;
    document.LoadFromFile(FFileName);
    return document.FindSection(Section) != nullptr;
}

bool TIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident)
{
    TIniDocument document;
    document.LoadFromFile(FFileName);
    return document.FindEntry(Section, Ident) != nullptr;
}

// Nothing is pending: each change was saved by the call that made it.
void TIniFile::UpdateFile() {}
