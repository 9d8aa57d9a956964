// Comma-separated text rules of the grid's file exchange.

#include "RudUvud/exchange/CsvCodec.h"

#include "platform/rtl/Exceptions.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace csvcodec {

namespace {

const char Candidates[10] = {',', ';', '#', '\t', '|', '@', '*', '-', '+', '&'};
const char VT = '\x0b';

void ReplaceAll(AnsiString& S, const AnsiString& From, const AnsiString& To)
{
    if (S.find(From) == AnsiString::npos)
        return; // the common case, without a copy
    AnsiString Out;
    Out.reserve(S.size());
    size_t I = 0;
    while (true) {
        const size_t P = S.find(From, I);
        if (P == AnsiString::npos)
            break;
        Out.append(S, I, P - I);
        Out += To;
        I = P + From.size();
    }
    Out.append(S, I, AnsiString::npos);
    S.swap(Out);
}

// The counts the separator detection compares, for every candidate at once in one pass over a
// line: Single counts runs of the character (odd runs once, even runs not, a run ending the line
// once), Plain every occurrence.
struct TCandidateCounts {
    int Single[sizeof Candidates] = {};
    int Plain[sizeof Candidates] = {};
};

TCandidateCounts CountCandidates(std::string_view S)
{
    // Byte value to 1 + its index among the candidates, 0 for any other byte.
    static const auto Index = [] {
        std::array<unsigned char, 256> T{};
        for (std::size_t K = 0; K < sizeof Candidates; ++K)
            T[static_cast<unsigned char>(Candidates[K])] = static_cast<unsigned char>(K + 1);
        return T;
    }();
    TCandidateCounts Out;
    const std::size_t N = S.size();
    std::size_t I = 0;
    while (I < N) {
        if (S[I] == '"') {
            const std::size_t Close = S.find('"', I + 1);
            I = Close == std::string_view::npos ? N : Close + 1;
            continue;
        }
        const unsigned K = Index[static_cast<unsigned char>(S[I])];
        if (!K) {
            ++I;
            continue;
        }
        std::size_t J = I + 1;
        while (J < N && S[J] == S[I])
            ++J;
        Out.Plain[K - 1] += static_cast<int>(J - I);
        if (J == N || (J - I) % 2 == 1)
            ++Out.Single[K - 1];
        I = J;
    }
    return Out;
}

constexpr std::size_t LargeText = std::size_t(4) << 20;

// Room for Size bytes in Out (emptied), in huge pages when it is large.
void ReserveText(AnsiString& Out, std::size_t Size)
{
    if (Size < LargeText) {
        Out.clear();
        Out.reserve(Size);
        return;
    }
    // Fresh, untouched memory of its own, advised before anything is written to it.
    AnsiString().swap(Out);
    Out.reserve(Size);
    const auto Page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto At = reinterpret_cast<std::uintptr_t>(Out.data());
    const std::uintptr_t A = (At + Page - 1) & ~(Page - 1), B = (At + Out.capacity()) & ~(Page - 1);
    if (B > A)
        ::madvise(reinterpret_cast<void*>(A), B - A, MADV_HUGEPAGE); // advice only
}

// Collapses doubled quotes and drops lone ones, into Out (replacing what it held).
void DoubleToSingle(std::string_view S, AnsiString& Out)
{
    if (S.find('"') == std::string_view::npos) {
        AssignText(Out, S);
        return;
    }
    ReserveText(Out, S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '"') {
            if (I + 1 < S.size() && S[I + 1] == '"') {
                Out += '"';
                ++I;
            }
            continue;
        }
        Out += S[I];
    }
}

// The closing quote of a quoted field: the first quote not doubled, from From on.
size_t ClosingQuote(std::string_view S, size_t From)
{
    for (size_t I = From; I < S.size(); ++I) {
        if (S[I] != '"')
            continue;
        if (I + 1 < S.size() && S[I + 1] == '"') {
            ++I;
            continue;
        }
        return I;
    }
    return AnsiString::npos;
}

void DecodeBreaks(AnsiString& F, bool Tilde)
{
    if (Tilde) {
        if (F == "^")
            F.clear();
        else if (F.find('~') != AnsiString::npos)
            ReplaceAll(F, "~", "\r\n");
    } else if (F.find(VT) != AnsiString::npos) {
        ReplaceAll(F, AnsiString(1, VT), "\r\n");
    }
}

} // namespace

AnsiString EncodeField(const AnsiString& Text, const TCsvWriteOptions& Opt)
{
    const char S = Opt.Separator ? Opt.Separator : ',';
    AnsiString T = Text;
    const bool HasQuote = T.find('"') != AnsiString::npos;
    if (HasQuote)
        ReplaceAll(T, "\"", "\"\"");
    const bool HasSep = T.find(S) != AnsiString::npos ||
                        (Opt.QuoteCandidates &&
                         T.find_first_of(AnsiString(Candidates, sizeof Candidates)) != AnsiString::npos);
    bool Quoted = false;
    if (Opt.QuoteAll || (!HasSep && HasQuote)) {
        T = "\"" + T + "\"";
        Quoted = true;
    }
    if (T.empty()) {
        if (Opt.TildeLineBreaks)
            T = "^";
        else if (Opt.EmptyCellsAsQuotes)
            T = "\"\"";
        return T;
    }
    // Any line break is encoded, whatever Multilinecells says: written raw it would end the
    // record and split the cell over two rows of the file.
    const bool MultiLine = T.find_first_of("\r\n") != AnsiString::npos;
    if (HasSep || MultiLine) {
        if (Opt.TildeLineBreaks) {
            ReplaceAll(T, "\r\n", "~");
            ReplaceAll(T, "\r", "~");
            ReplaceAll(T, "\n", "~");
            // A separator inside still needs quotes, or the reader splits the cell.
            if (HasSep && !Quoted)
                T = "\"" + T + "\"";
        } else {
            // Line breaks always travel as VT, also in a field quoted already: a bare line end
            // inside a field would end the record for the reader.
            ReplaceAll(T, "\r\n", AnsiString(1, VT));
            ReplaceAll(T, "\r", AnsiString(1, VT));
            ReplaceAll(T, "\n", AnsiString(1, VT));
            if (!Quoted)
                T = "\"" + T + "\"";
        }
    }
    return T;
}

void AppendField(AnsiString& Out, const AnsiString& Text, const TCsvWriteOptions& Opt)
{
    const char S = Opt.Separator ? Opt.Separator : ',';
    bool Plain = !Text.empty() && !Opt.QuoteAll;
    for (std::size_t I = 0; Plain && I < Text.size(); ++I) {
        const char C = Text[I];
        Plain = C != '"' && C != S && C != '\r' && C != '\n' &&
                !(Opt.QuoteCandidates && std::memchr(Candidates, C, sizeof Candidates));
    }
    if (Plain)
        Out += Text;
    else
        Out += EncodeField(Text, Opt);
}

char DetectSeparator(std::string_view L1, std::string_view L2)
{
    const TCandidateCounts C1 = CountCandidates(L1), C2 = CountCandidates(L2);
    char Sep = '\0';
    int Best = 0;
    for (std::size_t K = 0; K < sizeof Candidates; ++K) {
        const int A = C1.Single[K], B = C2.Single[K];
        if (A == B && A > Best) {
            Sep = Candidates[K];
            Best = A;
        }
    }
    if (Sep)
        return Sep;
    for (std::size_t K = 0; K < sizeof Candidates; ++K) {
        const int A = C1.Plain[K], B = C2.Plain[K];
        if (A == B && A > Best) {
            Sep = Candidates[K];
            Best = A;
        }
    }
    if (Sep)
        return Sep;
    for (std::size_t K = 0; K < sizeof Candidates; ++K) {
        const int A = C1.Plain[K], B = C2.Plain[K];
        if (A > Best || B > Best) {
            Sep = Candidates[K];
            Best = A > B ? A : B;
        }
    }
    return Sep;
}

std::vector<AnsiString> SplitLine(const AnsiString& Line, char Sep, bool Tilde)
{
    std::vector<AnsiString> Fields;
    SplitLineInto(Line, Sep, Tilde, Fields);
    return Fields;
}

namespace {

// Walks the fields of one line, handing each to Field as the text between its quotes (quotes
// inside still doubled, line breaks still encoded); answers their number. Stops after
// MaxFields + 1 fields.
template <class TField> size_t WalkFields(std::string_view Line, char Sep, size_t MaxFields, TField&& Field)
{
    size_t Count = 0;
    auto Take = [&](std::string_view F) {
        ++Count;
        Field(F);
    };
    // The last field (or the only one): one leading and one trailing quote dropped.
    auto Tail = [&](std::string_view F) {
        if (!F.empty() && F.front() == '"')
            F.remove_prefix(1);
        if (!F.empty() && F.back() == '"')
            F.remove_suffix(1);
        Take(F);
    };
    if (!Sep) {
        Tail(Line);
        return Count;
    }
    size_t I = 0; // start of the rest of the line
    const size_t N = Line.size();
    bool AfterSep = false; // the rest starts right after a separator
    while (I < N && Count <= MaxFields) {
        const size_t P = Line.find(Sep, I);
        if (P == std::string_view::npos)
            break;
        if (Line[I] == '"') {
            const size_t Close = ClosingQuote(Line, I + 1);
            if (Close == AnsiString::npos) {
                // No closing quote: the field runs to the end of the line, as other readers
                // take it, so that nothing typed after the stray quote is lost.
                Take(Line.substr(I + 1));
                return Count;
            }
            Take(Line.substr(I + 1, Close - I - 1));
            const size_t S2 = Line.find(Sep, Close + 1);
            I = S2 == std::string_view::npos ? N : S2 + 1;
            AfterSep = S2 != std::string_view::npos;
        } else {
            Take(Line.substr(I, P - I));
            I = P + 1;
            AfterSep = true;
        }
    }
    if (Count > MaxFields) {
        // Stopped early: the caller refuses the line, so the rest is not split.
    } else if (I < N) {
        Tail(Line.substr(I));
    } else if (AfterSep) {
        // A line ending in a separator has an empty last field; it is stored like any other,
        // so that loading over a filled grid empties that cell too.
        Take(std::string_view());
    }
    return Count;
}

// The first CR or LF at or after From, or N: eight bytes at a time, so that a long line costs
// little more than reading it.
size_t LineEnd(const char* P, size_t From, size_t N)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL, Highs = 0x8080808080808080ULL;
    constexpr std::uint64_t CRs = Ones * '\r', LFs = Ones * '\n';
    size_t J = From;
    for (; J + 8 <= N; J += 8) {
        std::uint64_t W;
        std::memcpy(&W, P + J, 8);
        const std::uint64_t A = W ^ CRs, B = W ^ LFs;
        // A byte of A or B is zero exactly where W holds CR or LF; the test is exact for
        // whether any is.
        if (((A - Ones) & ~A & Highs) | ((B - Ones) & ~B & Highs))
            break;
    }
    while (J < N && P[J] != '\r' && P[J] != '\n')
        ++J;
    return J;
}

} // namespace

size_t SplitLineInto(std::string_view Line, char Sep, bool Tilde, std::vector<AnsiString>& Fields,
                     std::size_t MaxFields)
{
    // The vector's strings are reused from line to line, so that their storage is too.
    size_t Count = 0;
    WalkFields(Line, Sep, MaxFields, [&](std::string_view F) {
        if (Count == Fields.size())
            Fields.emplace_back();
        AnsiString& Out = Fields[Count++];
        DoubleToSingle(F, Out);
        DecodeBreaks(Out, Tilde);
    });
    Fields.resize(Count);
    return Count;
}

size_t CountFields(std::string_view Line, char Sep, std::size_t MaxFields)
{
    return WalkFields(Line, Sep, MaxFields, [](std::string_view) {});
}

bool NextLine(std::string_view Text, size_t& Pos, std::string_view& Line)
{
    const size_t N = Text.size();
    if (Pos >= N)
        return false;
    size_t J = LineEnd(Text.data(), Pos, N);
    Line = Text.substr(Pos, J - Pos);
    if (J < N && Text[J] == '\r' && J + 1 < N && Text[J + 1] == '\n')
        J += 2;
    else if (J < N)
        ++J;
    Pos = J;
    return true;
}

std::vector<AnsiString> SplitFileLines(const AnsiString& Text)
{
    std::vector<AnsiString> Lines;
    size_t I = 0;
    const size_t N = Text.size();
    while (I < N) {
        size_t J = LineEnd(Text.data(), I, N);
        Lines.emplace_back(Text, I, J - I);
        if (J < N && Text[J] == '\r' && J + 1 < N && Text[J + 1] == '\n')
            J += 2;
        else if (J < N)
            ++J;
        I = J;
    }
    return Lines;
}

TAtomicFileWriter::TAtomicFileWriter(const AnsiString& Name) : FName(Name), FFile(Name)
{
    if (FFile.Handle() < 0)
        throw Exception("Cannot create file " + Name);
}

TAtomicFileWriter::~TAtomicFileWriter() = default;

void TAtomicFileWriter::Write(const char* Data, std::size_t Size)
{
    for (std::size_t Done = 0; Done < Size && !FFailed;) {
        const ssize_t W = ::write(FFile.Handle(), Data + Done, Size - Done);
        if (W < 0 && errno == EINTR)
            continue;
        if (W <= 0)
            FFailed = true;
        else
            Done += static_cast<std::size_t>(W);
    }
}

void TAtomicFileWriter::Commit()
{
    if (FFailed || !FFile.Commit())
        throw Exception("Cannot write file " + FName);
}

void WriteFileAtomic(const AnsiString& Name, const AnsiString& Text)
{
    TAtomicFileWriter W(Name);
    W.Write(Text);
    W.Commit();
}

int OpenRegularFile(const AnsiString& Name)
{
    // Looked at by name first, so that a FIFO is not opened at all (opening it would let its
    // writer in); then through the descriptor, opened without waiting, for a file put in its place
    // in between.
    struct stat St {};
    if (::stat(Name.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
        return -1;
    const int Fd = ::open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return -1;
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

std::optional<AnsiString> ReadRegularFile(const AnsiString& Name)
{
    const int Fd = OpenRegularFile(Name);
    if (Fd < 0)
        return std::nullopt;
    // One read of the whole file into a string of its size: a string stream would copy a large
    // file several times over while it grows. A file that grew since is read to its end.
    struct stat St {};
    const std::size_t Size =
        ::fstat(Fd, &St) == 0 && St.st_size > 0 ? static_cast<std::size_t>(St.st_size) : 0;
    AnsiString Text;
    if (Size)
        ReserveText(Text, Size);
    Text.resize(Size);
    std::size_t Have = 0;
    char More[65536];
    for (;;) {
        char* To = Have < Text.size() ? Text.data() + Have : More;
        const std::size_t Room = Have < Text.size() ? Text.size() - Have : sizeof More;
        const ssize_t N = ::read(Fd, To, Room);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            ::close(Fd);
            return std::nullopt;
        }
        if (N == 0)
            break;
        if (To == More) {
            Text.resize(Have);
            Text.append(More, static_cast<std::size_t>(N));
        }
        Have += static_cast<std::size_t>(N);
    }
    ::close(Fd);
    Text.resize(Have);
    return Text;
}

AnsiString ReadFile(const AnsiString& Name)
{
    // Only a regular file is read: a directory opens as a stream whose size reads as a huge
    // number, and a FIFO would wait for a writer for good.
    std::optional<AnsiString> Text = ReadRegularFile(Name);
    if (!Text)
        throw Exception("Cannot open file " + Name);
    return std::move(*Text);
}

void AssignText(AnsiString& Out, std::string_view Text)
{
    if (Text.size() >= LargeText && Out.capacity() < Text.size())
        ReserveText(Out, Text.size());
    Out.assign(Text.data(), Text.size());
}

} // namespace csvcodec
