#include "platform/rtl/Files.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

#include "platform/testing/Commands.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using uitest::TempFolder;

TEST(Paths, SplittingAndJoiningNames)
{
    struct Case {
        const char* Input;
        const char* Path;
        const char* Dir;
        const char* Name;
        const char* Ext;
    } cases[] = {
        {"/home/u/prize.xls", "/home/u/", "/home/u", "prize.xls", ".xls"},
        // '\' is a character of a name, never a folder's end.
        {"C:\\Data\\Prizes.Backup.ZIP", "", "", "C:\\Data\\Prizes.Backup.ZIP", ".ZIP"},
        {"/home/u\\v/a\\b.csv", "/home/u\\v/", "/home/u\\v", "a\\b.csv", ".csv"},
        {"a.d\\b", "", "", "a.d\\b", ".d\\b"},
        {"dir.d/noext", "dir.d/", "dir.d", "noext", ""},
        {"/file", "/", "/", "file", ""},
        {"plain.txt", "", "", "plain.txt", ".txt"},
        {"trailing/", "trailing/", "trailing", "", ""},
        {".hidden", "", "", ".hidden", ".hidden"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(ExtractFilePath(c.Input), c.Path);
        EXPECT_EQ(ExtractFileDir(c.Input), c.Dir);
        EXPECT_EQ(ExtractFileName(c.Input), c.Name);
        EXPECT_EQ(ExtractFileExt(c.Input), c.Ext);
        EXPECT_EQ(ExtractFileDrive(c.Input), "");
    }

    struct ExtCase {
        const char* Input;
        const char* Ext;
        const char* Expected;
    } exts[] = {
        {"a/b.txt", ".bak", "a/b.bak"},  {"a/b", ".bak", "a/b.bak"},       {"a.d/b", ".x", "a.d/b.x"},
        {"a\\b.tar.gz", "", "a\\b.tar"}, {"a\\b.d/c", ".x", "a\\b.d/c.x"},
    };
    for (const auto& c : exts)
        EXPECT_EQ(ChangeFileExt(c.Input, c.Ext), c.Expected) << c.Input;

    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\b"), "a\\b/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\"), "a\\");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
    EXPECT_FALSE(IsPathDelimiter("a\\b", 2));
    EXPECT_TRUE(IsPathDelimiter("a/b", 2));
    EXPECT_FALSE(IsPathDelimiter("ab", 3));
}

TEST(Paths, ExpandFileNameResolvesAgainstTheCurrentDirectory)
{
    TempFolder dir;
    AnsiString old = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(dir.Path().string()));
    AnsiString cwd = GetCurrentDir();
    struct Case {
        AnsiString Input;
        AnsiString Expected;
    } cases[] = {
        {"x.txt", cwd + "/x.txt"},         {"./a/../b\\c.txt", cwd + "/b\\c.txt"},
        {"/usr/./lib/../bin", "/usr/bin"}, {"/../..", "/"},
        {"sub/", cwd + "/sub/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFileName(c.Input), c.Expected) << c.Input;
    SetCurrentDir(old);
}

TEST(FilesAndDirectories, CreateQueryRenameDelete)
{
    TempFolder dir;
    // "a\b" is one folder's name: neither "a" nor "a/b" is made.
    AnsiString deep = dir.File("a\\b/c");
    EXPECT_FALSE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(ForceDirectories(deep + "/")); // existing: still true
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "a\\b" / "c"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a"));
    EXPECT_FALSE(FileExists(deep));
    ASSERT_TRUE(ForceDirectories(dir.File("a/b/c")));
    EXPECT_THROW(ForceDirectories(""), EInOutError);

    dir.Touch("a/one.txt");
    EXPECT_TRUE(FileExists(dir.File("a/one.txt")));
    EXPECT_FALSE(FileExists(dir.File("a\\one.txt")));
    EXPECT_FALSE(DirectoryExists(dir.File("a/one.txt")));

    dir.Touch("a/two.txt");
    // Renaming onto an existing file is refused and keeps both.
    EXPECT_FALSE(RenameFile(dir.File("a/one.txt"), dir.File("a/two.txt")));
    EXPECT_TRUE(RenameFile(dir.File("a/one.txt"), dir.File("a/three.txt")));
    EXPECT_FALSE(FileExists(dir.File("a/one.txt")));
    EXPECT_TRUE(FileExists(dir.File("a/three.txt")));

    EXPECT_TRUE(DeleteFile(dir.File("a/three.txt")));
    EXPECT_FALSE(DeleteFile(dir.File("a/three.txt")));
    EXPECT_FALSE(DeleteFile(dir.File("a/b"))); // directories are not files
    EXPECT_FALSE(RemoveDir(dir.File("a/b")));  // not empty
    EXPECT_TRUE(RemoveDir(dir.File("a/b/c")));
}

TEST(FileDates, AgeIsTheDosPackedModificationTimeInLocalTime)
{
    TempFolder dir;
    dir.Touch("dated.txt");
    AnsiString name = dir.File("dated.txt");
    // 2024-03-05 14:07:31 local time; DOS dates keep even seconds.
    struct tm when {};
    when.tm_year = 124;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 31;
    when.tm_isdst = -1;
    struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);

    const Integer expected = ((2024 - 1980) << 25) | (3 << 21) | (5 << 16) | (14 << 11) | (7 << 5) | 15;
    EXPECT_EQ(FileAge(name), expected);
    int fd = FileOpen(name, fmOpenRead | fmShareDenyNone);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileGetDate(fd), expected);
    FileClose(fd);
    EXPECT_EQ(FileAge(dir.File("missing")), -1);
    EXPECT_EQ(FileAge(dir.Path().string()), -1);

    // Setting a date and reading it back, by name and by handle.
    const Integer other = ((1999 - 1980) << 25) | (12 << 21) | (31 << 16) | (23 << 11) | (59 << 5) | 29;
    EXPECT_EQ(FileSetDate(name, other), 0);
    EXPECT_EQ(FileAge(name), other);
    fd = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
    EXPECT_EQ(FileSetDate(fd, expected), 0);
    FileClose(fd);
    EXPECT_EQ(FileAge(name), expected);
    // A packed value naming no date is refused.
    EXPECT_NE(FileSetDate(name, (44 << 25) | (13 << 21) | (1 << 16)), 0);

    // Times before 1980 read as the earliest DOS date.
    struct timespec old[2] = {{0, UTIME_OMIT}, {86400 * 365, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), old, 0), 0);
    EXPECT_EQ(FileAge(name), (1 << 21) | (1 << 16));
}

bool ArchiveAttributesSupported(const AnsiString& File)
{
    if (setxattr(File.c_str(), "user.drawmere.probe", "1", 1, 0) != 0)
        return false;
    removexattr(File.c_str(), "user.drawmere.probe");
    return true;
}

TEST(FileAttributes, ReadOnlyHiddenDirectoryAndArchive)
{
    TempFolder dir;
    dir.Touch("doc.txt");
    dir.Touch(".profile");
    ForceDirectories(dir.File("sub"));
    AnsiString doc = dir.File("doc.txt");

    EXPECT_EQ(FileGetAttr(doc), faArchive);
    EXPECT_EQ(FileGetAttr(dir.File(".profile")), faHidden | faArchive);
    EXPECT_EQ(FileGetAttr(dir.File("sub")), faDirectory);
    EXPECT_EQ(FileGetAttr(dir.File("none")), -1);

    EXPECT_EQ(FileSetAttr(doc, faReadOnly | faArchive), 0);
    EXPECT_EQ(FileGetAttr(doc), faReadOnly | faArchive);
    if (geteuid() != 0) { // permissions do not bind the superuser
        EXPECT_THROW(TFileStream(doc, fmOpenWrite | fmShareDenyNone), EFOpenError);
    }
    EXPECT_EQ(FileSetAttr(doc, faArchive), 0);
    EXPECT_EQ(FileGetAttr(doc), faArchive);

    if (!ArchiveAttributesSupported(doc))
        GTEST_SKIP() << "no user extended attributes on " << dir.Path().string();
    // Clearing the archive flag keeps the other attributes; a change to the file sets it again,
    // whoever makes the change.
    EXPECT_EQ(FileSetAttr(doc, FileGetAttr(doc) & ~faArchive), 0);
    EXPECT_EQ(FileGetAttr(doc), 0);
    {
        TFileStream stream(doc, fmOpenWrite | fmShareDenyNone);
        stream.WriteString("changed");
    }
    struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    utimensat(AT_FDCWD, doc.c_str(), later, 0);
    EXPECT_EQ(FileGetAttr(doc), faArchive);
    // Clearing works on a read-only file as well, and keeps it read-only.
    EXPECT_EQ(FileSetAttr(doc, faReadOnly), 0);
    EXPECT_EQ(FileGetAttr(doc), faReadOnly);
    EXPECT_EQ(FileSetAttr(doc, faArchive), 0);
    // Setting it explicitly works too.
    EXPECT_EQ(FileSetAttr(doc, 0), 0);
    EXPECT_EQ(FileSetAttr(doc, faArchive), 0);
    EXPECT_EQ(FileGetAttr(doc), faArchive);
}

// Clearing the flag of an open file for a state it had: cleared while the file is in that state,
// set again by any change, and never cleared for a state the file has already left.
TEST(FileAttributes, ArchiveClearedForAStateOfAnOpenFile)
{
    TempFolder dir;
    AnsiString doc = dir.Touch("doc.txt", "first");
    if (!ArchiveAttributesSupported(doc))
        GTEST_SKIP() << "no user extended attributes on " << dir.Path().string();
    auto modified = [&]() {
        struct stat st {};
        stat(doc.c_str(), &st);
        return st.st_mtim;
    };
    auto setModified = [&](time_t seconds) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        utimensat(AT_FDCWD, doc.c_str(), times, 0);
    };
    setModified(1600000000);
    int fd = FileOpen(doc, fmOpenRead | fmShareDenyNone);
    ASSERT_GE(fd, 0);
    const struct timespec first = modified();
    EXPECT_EQ(FileClearArchive(fd, first), 0);
    EXPECT_EQ(FileGetAttr(doc), 0);
    setModified(1600000002);
    EXPECT_EQ(FileGetAttr(doc), faArchive);
    // Changed between the state and the call: the flag stays set.
    EXPECT_EQ(FileClearArchive(fd, first), 0);
    EXPECT_EQ(FileGetAttr(doc), faArchive);
    // A read-only file too, which stays read-only.
    EXPECT_EQ(FileSetAttr(doc, faReadOnly | faArchive), 0);
    EXPECT_EQ(FileClearArchive(fd, modified()), 0);
    EXPECT_EQ(FileGetAttr(doc), faReadOnly);
    FileClose(fd);
}

// A cleared flag belongs to the file as it was: renamed, linked, given other permissions, or
// copied with its attributes, the file (or its copy) reports the flag again.
TEST(FileAttributes, ArchiveSetAgainWhenTheFileMovesOrIsCopied)
{
    TempFolder dir;
    struct Case {
        const char* What;
        std::string Command; // run in the folder
        const char* Checked; // the name looked at afterwards
    };
    const std::vector<Case> cases{
        {"renamed", "mv doc.txt moved.txt", "moved.txt"},
        {"hard-linked (new name)", "ln doc.txt linked.txt", "linked.txt"},
        {"hard-linked (old name)", "ln doc.txt linked.txt", "doc.txt"},
        {"given other permissions", "chmod 0640 doc.txt", "doc.txt"},
        {"copied with its attributes", "cp -a doc.txt copy.txt", "copy.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::system(("rm -f " + uitest::ShellQuote(dir.Path().string()) + "/*").c_str());
        AnsiString doc = dir.Touch("doc.txt", "contents");
        if (!ArchiveAttributesSupported(doc))
            GTEST_SKIP() << "no user extended attributes on " << dir.Path().string();
        ASSERT_EQ(FileSetAttr(doc, 0), 0);
        ASSERT_EQ(FileGetAttr(doc) & faArchive, 0);
        // The flag's record bounds the change time 50 ms past the clearing: the change comes
        // once the clock is well past that, whatever the grain of file times.
        struct stat before {};
        stat(doc.c_str(), &before);
        const long long until = before.st_ctim.tv_sec * 1000000000LL + before.st_ctim.tv_nsec + 100000000LL;
        for (struct timespec now{};
             clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec * 1000000000LL + now.tv_nsec < until;) {
            const struct timespec tick {
                0, 1000000
            };
            nanosleep(&tick, nullptr);
        }
        ASSERT_EQ(
            0, std::system(("cd " + uitest::ShellQuote(dir.Path().string()) + " && " + c.Command).c_str()));
        EXPECT_EQ(FileGetAttr(dir.Path().string() + "/" + c.Checked) & faArchive, faArchive);
    }
}

TEST(Wildcards, PlatformMatchingRules)
{
    struct Case {
        const char* Name;
        const char* Mask;
        bool Matches;
    } cases[] = {
        {"readme", "*.*", true},
        {"a.b.c", "*.*", true},
        {".", "*.*", true},
        {"readme", "read*.*", true},
        {"readme", "*.txt", false},
        {"Notes.TXT", "*.txt", true},
        {"notes.txt", "N?TES.*", true},
        {"nots.txt", "n?tes.*", false},
        {"獎品.xls", "??.xls", true},
        {"獎品.xls", "?.xls", false},
        {"abc", "a*c*", true},
        {"abc", "a*d", false},
        {"abc", "", false},
        {"", "*", true},
        {"ÉTÉ.doc", "été.*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "a*a*a*a*a*a*a*a*a*a*a*a*c", false},
        // A byte that is not UTF-8 matches itself and '?', never a character.
        {"\xFF.txt", "\xFF.*", true},
        {"\xFF.txt", "?.txt", true},
        {"\xFF.txt", "\xFE.txt", false},
        {"\xE9.txt", "\xC3\xA9.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Matches) << c.Name << " ~ " << c.Mask;
}

std::vector<std::pair<AnsiString, Integer>> FindAll(const AnsiString& Path, Integer Attr)
{
    std::vector<std::pair<AnsiString, Integer>> found;
    TSearchRec rec;
    if (FindFirst(Path, Attr, rec) == 0) {
        do
            found.emplace_back(rec.Name, rec.Attr);
        while (FindNext(rec) == 0);
        FindClose(rec);
    }
    return found;
}

// A plain recursive matcher over the key form: '*' takes no character or one more, '?' one,
// anything else itself. Written for reading, not for speed.
bool ModelMatch(const std::u32string& Name, std::size_t N, const std::u32string& Mask, std::size_t M)
{
    if (M == Mask.size())
        return N == Name.size();
    if (Mask[M] == U'*')
        return ModelMatch(Name, N, Mask, M + 1) || (N < Name.size() && ModelMatch(Name, N + 1, Mask, M));
    if (N == Name.size())
        return false;
    return (Mask[M] == U'?' || Mask[M] == Name[N]) && ModelMatch(Name, N + 1, Mask, M + 1);
}

// The model's own key: UTF-8 decoded by hand (a byte that starts no well-formed character stands
// for itself, past the last code point), each character folded by the C library's tables as its
// upper-case form's lower-case form, which brings a letter's every lower-case form together.
std::u32string ModelKey(const AnsiString& Text)
{
    static const locale_t Utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::u32string Out;
    for (std::size_t I = 0; I < Text.size();) {
        const auto B = [&](std::size_t K) { return static_cast<unsigned char>(Text[K]); };
        const unsigned char Lead = B(I);
        const std::size_t Len = Lead < 0x80                   ? 1
                                : Lead >= 0xC2 && Lead < 0xE0 ? 2
                                : Lead >= 0xE0 && Lead < 0xF0 ? 3
                                : Lead >= 0xF0 && Lead < 0xF5 ? 4
                                                              : 0;
        char32_t C = Len == 1 ? Lead : Len == 2 ? Lead & 0x1F : Len == 3 ? Lead & 0x0F : Lead & 0x07;
        bool Good = Len != 0 && I + Len <= Text.size();
        for (std::size_t K = 1; Good && K < Len; ++K) {
            Good = (B(I + K) & 0xC0) == 0x80;
            C = C << 6 | (B(I + K) & 0x3F);
        }
        static const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        Good = Good && C >= Least[Len] && C <= 0x10FFFF && !(C >= 0xD800 && C <= 0xDFFF);
        if (!Good) {
            Out.push_back(0x110000 + Lead);
            ++I;
            continue;
        }
        Out.push_back(static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(C), Utf8), Utf8)));
        I += Len;
    }
    return Out;
}

bool ModelMatchesMask(const AnsiString& Name, const AnsiString& Mask)
{
    const std::u32string N = ModelKey(Name), M = ModelKey(Mask);
    if (ModelMatch(N, 0, M, 0))
        return true;
    return M.size() >= 2 && M.substr(M.size() - 2) == U".*" && N.find(U'.') == std::u32string::npos &&
           ModelMatch(N, 0, M.substr(0, M.size() - 2), 0);
}

// Random names and masks drawn from every class of character a name can hold (letters of both
// cases, wildcard characters as characters of the name, dots, characters of two, three and four
// bytes with their upper-case forms, bytes that are no UTF-8), against the model. Masks are
// random, or a name with pieces turned into wildcards and letters into the other case, so that
// most of them come near matching. WILDCARD_MODEL_CASES sets the number of pairs.
TEST(Wildcards, MatchLikeAPlainRecursiveMatcher)
{
    static const char* const Pieces[] = {"a",
                                         "B",
                                         "b",
                                         "z",
                                         "0",
                                         ".",
                                         "*",
                                         "?",
                                         " ",
                                         "\\",
                                         "\xC3\xA9",
                                         "\xC3\x89",
                                         "\xE7\x8D\x8E",
                                         "\xF0\x9F\x98\x80",
                                         "\xFF",
                                         "\x80",
                                         "\xC3",
                                         "\xCE\xA3",
                                         "\xCF\x83",
                                         "\xCF\x82", // final sigma
                                         "\xC5\xBF", // long s
                                         "s",
                                         "S",
                                         "\xC2\xB5",  // micro sign
                                         "\xCE\x9C",  // capital mu
                                         "\xCF\x90",  // curled beta
                                         "\xCE\x92"}; // capital beta
    const char* Env = std::getenv("WILDCARD_MODEL_CASES");
    const int Cases = Env ? std::max(1, std::atoi(Env)) : 20000;
    std::mt19937 Gen(20261213);
    auto Text = [&](std::size_t MaxPieces) {
        std::string S;
        for (std::size_t I = Gen() % (MaxPieces + 1); I > 0; --I)
            S += Pieces[Gen() % std::size(Pieces)];
        return S;
    };
    int Matched = 0;
    for (int Case = 0; Case < Cases; ++Case) {
        const std::string Name = Text(8);
        std::string Mask;
        if (Gen() % 3 == 0) {
            Mask = Text(6);
        } else {
            // The name, piece by piece as bytes go: some bytes become '?' or '*', some runs are
            // dropped behind a '*', ASCII letters change case.
            for (std::size_t I = 0; I < Name.size(); ++I) {
                const char C = Name[I];
                switch (Gen() % 8) {
                case 0:
                    Mask += '?';
                    break;
                case 1:
                    Mask += '*';
                    I += Gen() % 3;
                    break;
                case 2:
                    Mask += std::isalpha(static_cast<unsigned char>(C)) ? static_cast<char>(C ^ 0x20) : C;
                    break;
                default:
                    Mask += C;
                }
            }
            if (Gen() % 4 == 0)
                Mask += Gen() % 2 ? ".*" : "*";
        }
        const bool Expected = ModelMatchesMask(Name, Mask);
        Matched += Expected;
        ASSERT_EQ(Expected, MatchesMask(Name, Mask)) << "name [" << Name << "] mask [" << Mask << "]";
    }
    // The masks reach both answers.
    EXPECT_GT(Matched, Cases / 10);
    EXPECT_LT(Matched, Cases - Cases / 10);
}

// A folder listing finds every name its mask matches, names holding wildcard characters
// included.
TEST(FindFirst, NamesHoldingWildcardCharactersAreListed)
{
    TempFolder dir;
    for (const char* Name : {"*", "*a", "**", "?", "?b", "a*", "plain", "x*y?z"})
        dir.Touch(Name);
    using List = std::vector<std::pair<AnsiString, Integer>>;
    const List All{{"*", faArchive},  {"**", faArchive}, {"*a", faArchive},    {"?", faArchive},
                   {"?b", faArchive}, {"a*", faArchive}, {"plain", faArchive}, {"x*y?z", faArchive}};
    EXPECT_EQ(FindAll(dir.File("*"), 0), All);
    EXPECT_EQ(FindAll(dir.File("*.*"), 0), All);
    EXPECT_EQ(FindAll(dir.File("**"), 0), All);
    EXPECT_EQ(FindAll(dir.File("*a"), 0), (List{{"*a", faArchive}}));
    EXPECT_EQ(FindAll(dir.File("?*"), 0), All);
    EXPECT_EQ(FindAll(dir.File("x*?z"), 0), (List{{"x*y?z", faArchive}}));
}

TEST(FindFirst, ListsMatchingEntriesFilteredByAttributes)
{
    TempFolder dir;
    dir.Touch("b.txt", "12345");
    dir.Touch("A.TXT");
    dir.Touch("readme");
    dir.Touch(".secret.txt");
    ForceDirectories(dir.File("sub.txt"));

    using List = std::vector<std::pair<AnsiString, Integer>>;
    EXPECT_EQ(FindAll(dir.File("*.txt"), 0), (List{{"A.TXT", faArchive}, {"b.txt", faArchive}}));
    EXPECT_EQ(FindAll(dir.File("*.txt"), faDirectory),
              (List{{"A.TXT", faArchive}, {"b.txt", faArchive}, {"sub.txt", faDirectory}}));
    EXPECT_EQ(FindAll(dir.Path().string() + "/*.*", faAnyFile), (List{{".", faDirectory},
                                                                      {"..", faDirectory},
                                                                      {".secret.txt", faHidden | faArchive},
                                                                      {"A.TXT", faArchive},
                                                                      {"b.txt", faArchive},
                                                                      {"readme", faArchive},
                                                                      {"sub.txt", faDirectory}}));
    EXPECT_EQ(FindAll(dir.File("B.TXT"), faAnyFile), (List{{"b.txt", faArchive}}));

    TSearchRec rec;
    ASSERT_EQ(FindFirst(dir.File("b.*"), faAnyFile, rec), 0);
    EXPECT_EQ(rec.Size, 5);
    EXPECT_EQ(rec.Time, FileAge(dir.File("b.txt")));
    EXPECT_NE(FindNext(rec), 0);
    FindClose(rec);

    EXPECT_NE(FindFirst(dir.File("*.none"), faAnyFile, rec), 0);
    EXPECT_NE(FindFirst(dir.File("missing/*.*"), faAnyFile, rec), 0);
}

TEST(LowLevelHandles, ReadWriteSeek)
{
    TempFolder dir;
    AnsiString name = dir.File("h.bin");
    int fd = FileCreate(name);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileWrite(fd, "hello world", 11), 11);
    EXPECT_EQ(FileSeek(fd, 6, 0), 6);
    char buffer[16] = {};
    EXPECT_EQ(FileRead(fd, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(FileSeek(fd, -5, 2), 6);
    EXPECT_EQ(FileSeek(fd, 1, 1), 7);
    // FileCreate opened it exclusively.
    EXPECT_EQ(FileOpen(name, fmOpenRead | fmShareDenyNone), -1);
    FileClose(fd);
    EXPECT_EQ(FileOpen(dir.File("missing"), fmOpenRead), -1);
}

TEST(TemporaryFiles, UniqueNamesInTheGivenDirectory)
{
    TempFolder dir;
    std::set<AnsiString> names;
    for (int i = 0; i < 20; ++i) {
        AnsiString name = GetTempFileName(dir.Path().string(), "FID");
        EXPECT_EQ(ExtractFilePath(name), dir.Path().string() + "/");
        EXPECT_EQ(ExtractFileName(name).substr(0, 3), "FID");
        EXPECT_TRUE(FileExists(name));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_THROW(GetTempFileName(dir.File("missing"), "x"), EInOutError);

    const char* old = std::getenv("TMPDIR");
    AnsiString saved = old ? old : "";
    setenv("TMPDIR", dir.Path().string().c_str(), 1);
    EXPECT_EQ(GetTempPath(), dir.Path().string() + "/");
    EXPECT_EQ(ExtractFilePath(GetTempFileName("", "T")), dir.Path().string() + "/");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// A piece of a name cut to what the folder takes with so many bytes beside it: the longest
// whole characters that fit, and a name made of it can be created.
TEST(TemporaryFiles, NamePartsAreCutToWholeCharactersThatFit)
{
    TempFolder dir;
    const AnsiString Folder = dir.Path().string();
    const std::string Wide = "\xE7\x8D\x8E"; // three bytes
    const struct {
        std::string Part;
        size_t Around;
        size_t Kept; // bytes of Part kept
    } Cases[] = {
        {"short.xls", 12, 9},
        {std::string(255, 'p'), 0, 255},
        {std::string(255, 'p'), 1, 254},
        {std::string(250, 'p'), 40, 215},
        {std::string(1, 'a') +
             [&] {
                 std::string S;
                 for (int I = 0; I < 84; ++I)
                     S += Wide;
                 return S;
             }(),
         12, 241},
        {Wide + Wide, 254, 3}, // too little room: its first character all the same
        {"ab", 300, 1},
    };
    for (const auto& C : Cases) {
        const AnsiString Kept = FitNamePart(Folder, C.Part, C.Around);
        EXPECT_EQ(Kept, C.Part.substr(0, C.Kept)) << C.Part.size() << " " << C.Around;
        if (Kept.size() + C.Around <= 255) {
            const std::string Name = Folder + "/" + Kept + std::string(C.Around, 'x');
            EXPECT_TRUE(std::ofstream(Name).good()) << Name.size();
            std::filesystem::remove(Name);
        }
    }
}

} // namespace
