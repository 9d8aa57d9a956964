#include "controls/Backup.h"
#include "controls/tests/AsOwner.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

const std::string Python = "/usr/bin/python3";
const std::string Script = std::string(DRAWMERE_TEST_DATA) + "/backup_archive.py";

std::string ReadAll(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

std::string RandomBytes(std::size_t N, unsigned Seed)
{
    std::mt19937 Gen(Seed);
    std::string S(N, '\0');
    for (char& C : S)
        C = static_cast<char>(Gen());
    return S;
}

std::string Words(std::size_t N)
{
    std::string S;
    while (S.size() < N)
        S += "prize " + std::to_string(S.size() % 977) + " ";
    S.resize(N);
    return S;
}

// Every regular file below Folder, by its name relative to Folder.
std::map<std::string, std::string> Tree(const fs::path& Folder)
{
    std::map<std::string, std::string> Files;
    for (auto& E : fs::recursive_directory_iterator(Folder))
        if (E.is_regular_file())
            Files[fs::relative(E.path(), Folder).string()] = ReadAll(E.path().string());
    return Files;
}

void Put(const std::string& Name, const std::string& Contents)
{
    fs::create_directories(fs::path(Name).parent_path());
    std::ofstream(Name, std::ios::binary | std::ios::trunc) << Contents;
}

// Little-endian pieces of a hand-made archive.
std::string I32(int32_t V)
{
    return std::string(reinterpret_cast<const char*>(&V), 4);
}
std::string Name(const std::string& S)
{
    return I32(static_cast<int32_t>(S.size())) + S;
}
std::string Stored(const std::string& Chunk)
{
    return I32(-static_cast<int32_t>(Chunk.size())) + Chunk;
}
std::string Section(const std::string& Blocks)
{
    return std::string("EC2\0", 4) + Blocks + I32(0);
}
std::string Header(int32_t Total = 100, int32_t Count = 1)
{
    return Name("title") + I32(Total) + I32(Count);
}
// A compressed block of one chunk of zeros: a few dozen bytes that expand to 16384 (empty if
// zlib fails).
std::string ZeroChunkBlock()
{
    const std::string Zeros(16384, '\0');
    uLongf Len = compressBound(16384);
    std::string Packed(Len, '\0');
    if (compress2(reinterpret_cast<Bytef*>(Packed.data()), &Len, reinterpret_cast<const Bytef*>(Zeros.data()),
                  16384, 9) != Z_OK)
        return {};
    Packed.resize(Len);
    return I32(static_cast<int32_t>(Len)) + Packed;
}
constexpr int32_t Date1990 = ((1990 - 1980) << 25) | (6 << 21) | (15 << 16) | (12 << 11) | (30 << 5) | 5;

// The names a backup reported, each with its problem.
std::vector<std::pair<std::string, TFileProblem>> Reported(const TBackupFile& B)
{
    std::vector<std::pair<std::string, TFileProblem>> R;
    for (const TFileReport& P : B.Problems())
        R.emplace_back(P.Name, P.Problem);
    return R;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        Backup = New<TBackupFile>(nullptr);
        Backup->OnError = [this](TObject*, Integer Code, const AnsiString& Text) {
            Errors.push_back(Code);
            ErrorTexts.push_back(Text);
        };
        // Records each request; a volume asked for a third time in a row is not coming.
        Backup->OnNeedDisk = [this](TObject*, Word Disk, bool& Continue) {
            Disks.push_back(Disk);
            std::size_t N = Disks.size();
            if (N >= 3 && Disks[N - 2] == Disk && Disks[N - 3] == Disk)
                Continue = false;
        };
    }
    void TearDown() override { Backup->Free(); }

    std::string Src() const { return Dir.File("src"); }
    std::string Out() const { return Dir.File("out"); }

    // A tree with the chunk-size edges, an empty file, incompressible data and a sub-folder.
    void MakeTree()
    {
        Put(Src() + "/empty.txt", "");
        Put(Src() + "/edge1.txt", Words(16383));
        Put(Src() + "/edge2.txt", Words(16384));
        Put(Src() + "/edge3.txt", Words(16385));
        Put(Src() + "/noise.bin", RandomBytes(40000, 7));
        Put(Src() + "/sub/deeper/note.txt", "a note");
        Put(Src() + "/sub/other.dat", "not matched");
    }

    bool RestoreFile(const std::string& Archive, const std::string& Target)
    {
        return Backup->Restore(Archive, Target);
    }

    uitest::TempFolder Dir{"backup-test"};
    TBackupFile* Backup = nullptr;
    std::vector<Integer> Errors;
    std::vector<AnsiString> ErrorTexts;
    std::vector<Word> Disks;
};

TEST_F(BackupTest, RoundTripOfATreeKeepsContentsDatesAndTheIdentityList)
{
    MakeTree();
    FileSetDate(Src() + "/edge1.txt", Date1990);
    std::string Archive = Src() + "/archive.bak"; // inside the folder it backs up
    TStringList List;
    List.Add(Src() + "/*.txt /s");
    List.Add(Src() + "/edge*.txt"); // every match again: stored once
    List.Add(Src() + "/*.b*");      // matches noise.bin and the archive itself
    Backup->SetBackupTitle("Weekly");
    Backup->SetSaveFileID(true);
    Backup->SetCompressionLevel(TBackupFile::clMax);
    ASSERT_TRUE(Backup->Backup(&List, Archive));
    EXPECT_EQ(6, Backup->FilesProcessed());
    EXPECT_GT(Backup->CompressionRate(), 0);

    TStringList Ids;
    EXPECT_EQ("Weekly", Backup->GetArchiveTitle(Archive, &Ids));
    EXPECT_EQ(6, Backup->FileCount());
    ASSERT_EQ(6, Ids.Count());
    EXPECT_EQ(Src() + "/sub/deeper/note.txt\t" + std::to_string(FileAge(Src() + "/sub/deeper/note.txt")) +
                  "=6",
              Ids.Strings(0)); // folders first, depth first
    EXPECT_EQ(Src() + "/edge1.txt\t" + std::to_string(Date1990) + "=16383", Ids.Strings(1));

    Backup->SetRestoreFullPath(true);
    ASSERT_TRUE(RestoreFile(Archive, Out()));
    EXPECT_TRUE(Errors.empty());
    auto Restored = Tree(fs::path(Out()) / Src().substr(1));
    auto Original = Tree(Src());
    Original.erase("archive.bak");
    Original.erase("sub/other.dat");
    EXPECT_EQ(Original, Restored);
    EXPECT_FALSE(fs::exists(fs::path(Out()) / "FILE:LIST"));
    EXPECT_EQ(Date1990, FileAge(Out() + Src() + "/edge1.txt"));

    // Without the full path every file lands in the folder itself.
    Backup->SetRestoreFullPath(false);
    ASSERT_TRUE(RestoreFile(Archive, Dir.File("flat")));
    EXPECT_EQ("a note", ReadAll(Dir.File("flat/note.txt")));
    EXPECT_EQ(6u, Tree(Dir.File("flat")).size());
}

TEST_F(BackupTest, IncompressibleChunksAreStoredAndLevelNoneStoresFullChunks)
{
    Put(Src() + "/noise.bin", RandomBytes(20000, 3));
    Put(Src() + "/words.txt", Words(20000));
    TStringList List;
    List.Add(Src() + "/noise.bin");
    List.Add(Src() + "/words.txt");
    for (TCompressionLevel Level : {TBackupFile::clFastest, TBackupFile::clNone}) {
        Backup->SetCompressionLevel(Level);
        TMemoryStream Stream;
        Backup->SetMaxSize(500000);
        ASSERT_TRUE(Backup->BackupToStream(&List, &Stream));
        EXPECT_EQ(0, Backup->MaxSize());
        // The first block of each file: noise is stored raw, words are compressed at level 1
        // and stored raw at level 0 (the level-0 stream of a full chunk is larger than it).
        const char* Bytes = static_cast<const char*>(Stream.Memory());
        std::string All(Bytes, static_cast<std::size_t>(Stream.Size()));
        std::size_t Noise = All.find(std::string("EC2\0", 4));
        std::size_t WordsAt = All.find(std::string("EC2\0", 4), Noise + 4);
        ASSERT_NE(std::string::npos, WordsAt);
        int32_t First = 0, Second = 0;
        std::memcpy(&First, Bytes + Noise + 4, 4);
        std::memcpy(&Second, Bytes + WordsAt + 4, 4);
        EXPECT_EQ(-16384, First);
        if (Level == TBackupFile::clNone)
            EXPECT_EQ(-16384, Second);
        else
            EXPECT_GT(Second, 0);
        Stream.SetPosition(0);
        ASSERT_TRUE(Backup->RestoreFromStream(&Stream, Out()));
        EXPECT_EQ(ReadAll(Src() + "/noise.bin"), ReadAll(Out() + "/noise.bin"));
        EXPECT_EQ(ReadAll(Src() + "/words.txt"), ReadAll(Out() + "/words.txt"));
    }
}

TEST_F(BackupTest, VolumesSpanAndRestoreAsksForEachDisk)
{
    Put(Src() + "/big.bin", RandomBytes(250000, 11));
    Put(Src() + "/small.txt", "after the big one");
    TStringList List;
    List.Add(Src() + "/big.bin");
    List.Add(Src() + "/small.txt");
    std::string Archive = Dir.File("vol/archive.bak");
    fs::create_directories(Dir.File("vol"));
    Backup->SetMaxSize(100000);
    ASSERT_TRUE(Backup->Backup(&List, Archive));
    EXPECT_EQ((std::vector<Word>{2, 3}), Disks);
    EXPECT_TRUE(fs::exists(Dir.File("vol/archive.002")));
    EXPECT_TRUE(fs::exists(Dir.File("vol/archive.003")));
    EXPECT_FALSE(fs::exists(Dir.File("vol/archive.004")));
    for (auto& V : {"archive.bak", "archive.002"})
        EXPECT_LE(fs::file_size(Dir.File("vol") + "/" + V), 100000u);

    Disks.clear();
    ASSERT_TRUE(RestoreFile(Archive, Out()));
    EXPECT_EQ((std::vector<Word>{2, 3}), Disks);
    EXPECT_EQ(ReadAll(Src() + "/big.bin"), ReadAll(Out() + "/big.bin"));
    EXPECT_EQ("after the big one", ReadAll(Out() + "/small.txt"));

    // A volume that never comes: the prompt is cancelled and the file is not restored at all.
    fs::remove(Dir.File("vol/archive.003"));
    Backup->OnNeedDisk = [](TObject*, Word, bool& Continue) { Continue = false; };
    EXPECT_FALSE(RestoreFile(Archive, Dir.File("partial")));
    EXPECT_FALSE(fs::exists(Dir.File("partial/big.bin")));
    EXPECT_TRUE(Tree(Dir.File("partial")).empty()); // no temporary file left either
}

TEST_F(BackupTest, VolumeSizesWithoutRoomForAChunkAreRefused)
{
    Put(Src() + "/a.txt", "a");
    TStringList List;
    List.Add(Src() + "/a.txt");
    Backup->SetMaxSize(16484);
    EXPECT_FALSE(Backup->Backup(&List, Dir.File("a.bak")));
    EXPECT_EQ(std::vector<Integer>{4}, Errors);
    EXPECT_EQ("Cannot write to archive", ErrorTexts[0]);
    EXPECT_FALSE(fs::exists(Dir.File("a.bak")));
}

// The smallest volume size accepted holds a small file whole, with the records after it, in one
// volume; one byte less is refused.
TEST_F(BackupTest, ASmallFileFitsOneVolumeOfTheSmallestSize)
{
    Put(Src() + "/abc.txt", "abc");
    TStringList List;
    List.Add(Src() + "/abc.txt");
    const std::string Archive = Dir.File("small/a.bak");
    fs::create_directories(Dir.File("small"));
    const Integer Smallest =
        static_cast<Integer>(TBackupFile::VolumeRoom((Src() + "/abc.txt").size())) + 12 + 5; // header
    Backup->SetMaxSize(Smallest - 1);
    EXPECT_FALSE(Backup->Backup(&List, Archive));
    Errors.clear();
    Backup->SetMaxSize(Smallest);
    ASSERT_TRUE(Backup->Backup(&List, Archive));
    EXPECT_TRUE(Disks.empty());
    EXPECT_FALSE(fs::exists(Dir.File("small/a.002")));
    ASSERT_TRUE(RestoreFile(Archive, Out()));
    EXPECT_EQ("abc", ReadAll(Out() + "/abc.txt"));
}

TEST_F(BackupTest, PythonReaderReadsOurVolumesAndWeRestoreItsArchive)
{
    if (!fs::exists(Python))
        return uitest::SkipMissing("python3 is not installed");
    Put(Src() + "/big.bin", RandomBytes(120000, 5));
    Put(Src() + "/empty.txt", "");
    Put(Src() + "/text.txt", Words(30000));
    fs::permissions(Src() + "/empty.txt", fs::perms(0751));
    TStringList List;
    List.Add(Src() + "/*.*");
    Backup->SetMaxSize(60000);
    Backup->SetSaveFileID(true);
    Backup->SetBackupTitle("Cross");
    fs::create_directories(Dir.File("vol"));
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("vol/x.bak")));
    fs::create_directories(Dir.File("py"));
    std::string Json;
    uitest::RunCommand({Python, Script, "read", Dir.File("vol/x.bak"), Dir.File("py")}, &Json);
    EXPECT_NE(std::string::npos, Json.find("\"title\": \"Cross\"")) << Json;
    EXPECT_NE(std::string::npos, Json.find("\"count\": 3")) << Json;
    EXPECT_NE(std::string::npos, Json.find("\"name\": \"FILE:LIST\"")) << Json;
    // Every entry's bytes, the volume marks' among them.
    std::set<std::string> Expanded;
    for (const auto& [Entry, Bytes] : Tree(Dir.File("py")))
        Expanded.insert(Bytes);
    for (const char* Name : {"big.bin", "empty.txt", "text.txt"}) {
        EXPECT_NE(std::string::npos, Json.find("\"name\": \"" + Src() + "/" + Name + "\"")) << Json;
        EXPECT_TRUE(Expanded.count(ReadAll(Src() + "/" + Name))) << Name;
    }
    EXPECT_NE(std::string::npos, Json.find("\"date\": " + std::to_string(FileAge(Src() + "/text.txt"))))
        << Json;
    EXPECT_NE(std::string::npos, Json.find("\"mode\": \"0751\"")) << Json;

    // The other way: the hand-made archive (a stored block, an empty section, a file split
    // across volumes, a file whose first section is empty, the identity list).
    for (auto V : {"handmade.bak", "handmade.002", "handmade.003"})
        fs::copy_file(std::string(DRAWMERE_TEST_DATA) + "/" + V, Dir.File(V));
    TStringList Ids;
    EXPECT_EQ("Hand-made archive", Backup->GetArchiveTitle(Dir.File("handmade.bak"), &Ids));
    ASSERT_EQ(1, Ids.Count());
    Backup->SetRestoreFullPath(true);
    Disks.clear();
    ASSERT_TRUE(RestoreFile(Dir.File("handmade.bak"), Out()));
    EXPECT_EQ((std::vector<Word>{2, 3}), Disks);
    std::string Text;
    for (int I = 0; I < 100; ++I)
        for (int B = 0; B < 256; ++B)
            Text += static_cast<char>(B);
    std::string PrizeDraw;
    for (int I = 0; I < 3000; ++I)
        PrizeDraw += "prize draw ";
    EXPECT_EQ(PrizeDraw, ReadAll(Out() + "/docs/a.txt"));
    EXPECT_EQ(Text, ReadAll(Out() + "/docs/sub/bytes.bin"));
    EXPECT_EQ("", ReadAll(Out() + "/docs/empty.txt"));
    EXPECT_EQ("hello", ReadAll(Out() + "/docs/late.txt"));
    EXPECT_EQ(Date1990, FileAge(Out() + "/docs/a.txt"));
    EXPECT_EQ(4u, Tree(Out()).size());
}

TEST_F(BackupTest, RestoreModesDecideByTheStoredDate)
{
    Put(Src() + "/f.txt", "stored");
    FileSetDate(Src() + "/f.txt", Date1990);
    TStringList List;
    List.Add(Src() + "/f.txt");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("f.bak")));
    const int32_t Older = Date1990 - (1 << 25), Newer = Date1990 + (1 << 25);
    struct Case {
        TRestoreMode Mode;
        int32_t Target; // 0: no target file
        bool Written;
    } Cases[] = {
        {rmAll, 0, true},
        {rmAll, Newer, true},
        {rmNoOverwrite, 0, true},
        {rmNoOverwrite, Older, false},
        {rmNewer, 0, true},
        {rmNewer, Older, true},
        {rmNewer, Date1990, false},
        {rmNewer, Newer, false},
        {rmExisting, 0, false},
        {rmExisting, Newer, true},
        {rmExistingNewer, 0, false},
        {rmExistingNewer, Older, true},
        {rmExistingNewer, Date1990, false},
    };
    for (const Case& C : Cases) {
        fs::remove_all(Out());
        fs::create_directories(Out());
        if (C.Target) {
            Put(Out() + "/f.txt", "mine");
            FileSetDate(Out() + "/f.txt", C.Target);
        }
        Backup->SetRestoreMode(C.Mode);
        EXPECT_TRUE(RestoreFile(Dir.File("f.bak"), Out()));
        std::string Expected = C.Written ? "stored" : (C.Target ? "mine" : "");
        EXPECT_EQ(Expected, fs::exists(Out() + "/f.txt") ? ReadAll(Out() + "/f.txt") : "")
            << "mode " << C.Mode << " target " << C.Target;
    }
}

TEST_F(BackupTest, IncrementalBackupClearsTheArchiveFlagAndStoresOnlyChangedFiles)
{
    Put(Src() + "/a.txt", "a");
    Put(Src() + "/b.txt", "b");
    if (!(FileGetAttr(Src() + "/a.txt") & faArchive) || FileSetAttr(Src() + "/a.txt", faArchive) != 0)
        GTEST_SKIP() << "the file system keeps no archive flag";
    TStringList List;
    List.Add(Src() + "/*.txt");
    Backup->SetBackupMode(bmIncremental);
    EXPECT_TRUE(Backup->SetArchiveFlag());
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("1.bak")));
    EXPECT_EQ(2, Backup->FilesProcessed());
    EXPECT_FALSE(FileGetAttr(Src() + "/a.txt") & faArchive);
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("2.bak")));
    EXPECT_EQ(0, Backup->FileCount());
    FileSetAttr(Src() + "/b.txt", faArchive);
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("3.bak")));
    EXPECT_EQ(1, Backup->FileCount());
}

TEST_F(BackupTest, EmptyBackupHasNoCompressionRateAndASecondOperationFromAHandlerIsRefused)
{
    Put(Src() + "/a.txt", Words(40000));
    TStringList Empty;
    ASSERT_TRUE(Backup->Backup(&Empty, Dir.File("none.bak")));
    EXPECT_EQ(0, Backup->CompressionRate());

    TStringList List;
    List.Add(Src() + "/a.txt");
    std::vector<bool> Inner;
    Backup->OnProgress = [&](TObject*, const AnsiString& File, TPercentage, bool&) {
        if (!File.empty() && Backup->Busy())
            Inner.push_back(Backup->Backup(&List, Dir.File("inner.bak")));
    };
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("outer.bak")));
    ASSERT_FALSE(Inner.empty());
    EXPECT_EQ(std::vector<bool>(Inner.size(), false), Inner);
    EXPECT_FALSE(fs::exists(Dir.File("inner.bak")));
}

TEST_F(BackupTest, StoppingABackupFromProgressGivesFalse)
{
    Put(Src() + "/a.txt", Words(60000));
    TStringList List;
    List.Add(Src() + "/a.txt");
    Backup->OnProgress = [&](TObject*, const AnsiString& File, TPercentage Percent, bool& Continue) {
        if (!File.empty() && Percent > 20)
            Continue = false;
    };
    EXPECT_FALSE(Backup->Backup(&List, Dir.File("a.bak")));
    EXPECT_TRUE(Errors.empty());
    // The file the stop left out is named.
    ASSERT_EQ(1u, Backup->Problems().size());
    EXPECT_EQ(Src() + "/a.txt", Backup->Problems()[0].Name);
    EXPECT_EQ(fpNotStored, Backup->Problems()[0].Problem);
}

// Names that could write outside the target folder are skipped, the other files are restored,
// and the restore reports the archive as invalid.
TEST_F(BackupTest, NamesReachingOutsideTheFolderAreRefused)
{
    fs::create_directories(Out());
    fs::create_directories(Dir.File("elsewhere"));
    fs::create_directory_symlink(Dir.File("elsewhere"), Out() + "/link");
    const std::string Body = Section(Stored("evil"));
    // A name that could reach outside is refused as the archive's fault (error 5); a name whose
    // way leads out through a link in the target folder is the target's, and the file is named as
    // one that cannot be written (error 1).
    struct Case {
        std::string Stored;
        bool FullPath;
        Integer Error;
    } Cases[] = {
        {"C:\\..\\evil.txt", true, 5},
        {"/a/../../evil.txt", true, 5},
        {"C:\\docs\\..\\..\\evil", true, 5},
        {"..", false, 5},
        {"C:\\link\\evil.txt", true, 1},
        {"/link/evil.txt", true, 1},
        {"/a/..", false, 5},
        {std::string("/a/b\0c", 6), true, 5},
    };
    for (const Case& C : Cases) {
        std::string Archive = Header() + Name(C.Stored) + I32(Date1990) + Body + Name("C:\\ok.txt") +
                              I32(Date1990) + Section(Stored("fine")) + I32(0);
        TMemoryStream S;
        S.WriteString(Archive);
        S.SetPosition(0);
        Errors.clear();
        Backup->SetRestoreFullPath(C.FullPath);
        EXPECT_FALSE(Backup->RestoreFromStream(&S, Out())) << C.Stored;
        EXPECT_EQ(std::vector<Integer>{C.Error}, Errors) << C.Stored;
        EXPECT_EQ("fine", ReadAll(Out() + "/ok.txt")) << C.Stored;
    }
    EXPECT_TRUE(Tree(Dir.File("elsewhere")).empty());
    EXPECT_FALSE(fs::exists(Dir.File("evil.txt")));
    EXPECT_FALSE(fs::exists(Dir.Path().parent_path() / "evil.txt"));
    std::map<std::string, std::string> OnlyOk{{"ok.txt", "fine"}};
    EXPECT_EQ(OnlyOk, Tree(Out()));
}

// Links in the target folder are followed as far as they stay inside it, whatever way they name
// the folder they lead to; a file whose way leads out is named and not written, the others are.
TEST_F(BackupTest, LinksInTheTargetFolderAreFollowedWhileTheyStayInside)
{
    fs::create_directories(Out() + "/real");
    fs::create_directories(Dir.File("elsewhere"));
    fs::create_directory_symlink("real", Out() + "/rel");
    fs::create_directory_symlink(Out() + "/real", Out() + "/abs");
    fs::create_directory_symlink("../out/real", Out() + "/up");
    fs::create_directory_symlink(Dir.File("elsewhere"), Out() + "/away");
    fs::create_directory_symlink("../../elsewhere", Out() + "/real/back");
    std::string Archive = Header(100, 6);
    for (const char* N :
         {"/rel/a.txt", "/abs/b.txt", "/up/c.txt", "/away/d.txt", "/rel/back/e.txt", "/new/f.txt"})
        Archive += Name(N) + I32(Date1990) + Section(Stored(std::string(N).substr(1, 1)));
    Archive += I32(0);
    TMemoryStream S;
    S.WriteString(Archive);
    S.SetPosition(0);
    Backup->SetRestoreFullPath(true);
    EXPECT_FALSE(Backup->RestoreFromStream(&S, Out()));
    EXPECT_EQ(std::vector<Integer>{1}, Errors);
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    EXPECT_EQ((R{{"/away/d.txt", fpCannotWrite}, {"/rel/back/e.txt", fpCannotWrite}}), Reported(*Backup));
    const std::map<std::string, std::string> Real{{"a.txt", "r"}, {"b.txt", "a"}, {"c.txt", "u"}};
    EXPECT_TRUE(Real == Tree(Out() + "/real"));
    EXPECT_EQ("n", ReadAll(Out() + "/new/f.txt"));
    EXPECT_TRUE(Tree(Dir.File("elsewhere")).empty());
}

// Each folder is looked at as the restore enters it: one put in place of a folder the restore
// wrote into before (a link to somewhere else) takes no file.
TEST_F(BackupTest, AFolderSwappedForALinkDuringTheRestoreTakesNoFile)
{
    fs::create_directories(Dir.File("elsewhere"));
    std::string Archive = Header(100, 3);
    for (const char* N : {"/sub/1.txt", "/other/x.txt", "/sub/2.txt"})
        Archive += Name(N) + I32(Date1990) + Section(Stored("x"));
    Archive += I32(0);
    TMemoryStream S;
    S.WriteString(Archive);
    S.SetPosition(0);
    Backup->OnRestoreFile = [&](TObject*, AnsiString& Target, Integer, bool&) {
        if (Target == Out() + "/other/x.txt") {
            fs::rename(Out() + "/sub", Out() + "/moved");
            fs::create_directory_symlink(Dir.File("elsewhere"), Out() + "/sub");
        }
    };
    Backup->SetRestoreFullPath(true);
    EXPECT_FALSE(Backup->RestoreFromStream(&S, Out()));
    EXPECT_EQ(std::vector<Integer>{1}, Errors);
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    EXPECT_EQ((R{{"/sub/2.txt", fpCannotWrite}}), Reported(*Backup));
    EXPECT_TRUE(Tree(Dir.File("elsewhere")).empty());
    EXPECT_EQ("x", ReadAll(Out() + "/moved/1.txt"));
    EXPECT_EQ("x", ReadAll(Out() + "/other/x.txt"));
}

TEST_F(BackupTest, WithoutATargetFolderOnlyPlainAbsoluteNamesAreRestored)
{
    std::string Good = Dir.File("home/kept.txt");
    std::string Archive = Header() + Name(Dir.File("x/../escape.txt")) + I32(Date1990) +
                          Section(Stored("no")) + Name(Good) + I32(Date1990) + Section(Stored("yes")) +
                          Name("relative.txt") + I32(Date1990) + Section(Stored("no")) + I32(0);
    TMemoryStream S;
    S.WriteString(Archive);
    S.SetPosition(0);
    EXPECT_FALSE(Backup->RestoreFromStream(&S, ""));
    EXPECT_EQ("yes", ReadAll(Good));
    EXPECT_FALSE(fs::exists(Dir.File("escape.txt")));
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative.txt"));
}

// Damaged archives raise the format's error; a file being restored is never left half-written
// under its name, and an existing file of that name keeps its contents.
TEST_F(BackupTest, DamagedArchivesRaiseAndLeaveTargetsUntouched)
{
    const std::string Entry = Name("C:\\f.txt") + I32(Date1990);
    const std::string Good = Section(Stored("first chunk"));
    struct Case {
        const char* What;
        std::string Archive;
        const char* Message;
    } Cases[] = {
        {"no EC2", Header() + Entry + "EC3" + std::string(1, '\0') + I32(0) + I32(0), "Invalid archive type"},
        {"raw block beyond a chunk",
         Header() + Entry + std::string("EC2\0", 4) + I32(-16385) + std::string(16385, 'x') + I32(0) + I32(0),
         "Invalid archive type"},
        {"smallest length", Header() + Entry + std::string("EC2\0", 4) + I32(INT32_MIN) + I32(0),
         "Invalid archive type"},
        {"huge name", Header() + I32(0x7FFFFFF0) + "abc", "Invalid archive type"},
        {"garbage zlib",
         Header() + Entry + std::string("EC2\0", 4) + I32(6) +
             "\x78\x9c"
             "abcd" +
             I32(0) + I32(0),
         "Compression error"},
        {"truncated block", Header() + Entry + std::string("EC2\0", 4) + I32(-100) + "short",
         "Invalid archive type"},
        {"no end mark", Header() + Entry + Good, "Invalid archive type"},
        {"bad header", I32(-1), "Cannot read archive"},
        {"declared total exceeded", Header(5) + Entry + Good + I32(0), "Invalid archive type"},
    };
    for (const Case& C : Cases) {
        fs::remove_all(Out());
        Put(Out() + "/f.txt", "mine");
        std::string File = Dir.File("bad.bak");
        Put(File, C.Archive);
        Errors.clear();
        ErrorTexts.clear();
        if (std::string(C.Message) == "Cannot read archive") {
            // No header: not an archive at all.
            try {
                Backup->Restore(File, Out());
                ADD_FAILURE() << C.What << ": no error raised";
            } catch (const EBackupError& E) {
                EXPECT_EQ(C.Message, E.Message()) << C.What;
            }
        } else {
            EXPECT_FALSE(Backup->Restore(File, Out())) << C.What;
            ASSERT_EQ(1u, ErrorTexts.size()) << C.What;
            EXPECT_EQ(C.Message, ErrorTexts[0]) << C.What;
            EXPECT_EQ(ErrorTexts[0] == "Compression error" ? 6 : 5, Errors[0]) << C.What;
            EXPECT_EQ(Errors[0], Backup->LastError());
        }
        EXPECT_FALSE(Backup->Busy());
        std::map<std::string, std::string> Mine{{"f.txt", "mine"}};
        EXPECT_EQ(Mine, Tree(Out())) << C.What;
    }
    // Every prefix of a good archive: never a crash, never a partial file.
    Put(Src() + "/a.txt", Words(20000));
    TStringList List;
    List.Add(Src() + "/a.txt");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("good.bak")));
    std::string Whole = ReadAll(Dir.File("good.bak"));
    for (std::size_t Cut = 0; Cut < Whole.size(); Cut += 97) {
        fs::remove_all(Out());
        fs::create_directories(Out());
        Put(Dir.File("cut.bak"), Whole.substr(0, Cut));
        Errors.clear();
        try {
            EXPECT_FALSE(Backup->Restore(Dir.File("cut.bak"), Out())) << Cut;
            EXPECT_EQ(std::vector<Integer>{5}, Errors) << Cut;
        } catch (const EBackupError& E) {
            EXPECT_EQ("Cannot read archive", E.Message()) << Cut; // only within the header
            EXPECT_LT(Cut, 12u);
        }
        EXPECT_TRUE(Tree(Out()).empty()) << Cut;
    }
    TMemoryStream S;
    S.WriteString(Whole.substr(0, Whole.size() / 2));
    S.SetPosition(0);
    EXPECT_FALSE(Backup->RestoreFromStream(&S, Out()));
    // A stream has no next volume.
    TMemoryStream Split;
    Split.WriteString(Header() + Entry + Good + Name("NEXT:DISK002") + Good + I32(0));
    Split.SetPosition(0);
    EXPECT_FALSE(Backup->RestoreFromStream(&Split, Out()));
    EXPECT_TRUE(Tree(Out()).empty());
    // A missing volume that is never given: nothing is left of the file.
    Put(Dir.File("split.bak"), Header() + Entry + Good + Name("NEXT:DISK002"));
    EXPECT_FALSE(Backup->Restore(Dir.File("split.bak"), Out()));
    EXPECT_TRUE(Tree(Out()).empty());
}

TEST_F(BackupTest, AnExceptionFromAHandlerLeavesNoPartialFileAndTheComponentIdle)
{
    Put(Src() + "/a.txt", Words(40000));
    TStringList List;
    List.Add(Src() + "/a.txt");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("a.bak")));
    Backup->OnProgress = [](TObject*, const AnsiString& File, TPercentage, bool&) {
        if (!File.empty())
            throw Exception("stop here");
    };
    EXPECT_THROW(Backup->Restore(Dir.File("a.bak"), Out()), Exception);
    EXPECT_FALSE(Backup->Busy());
    EXPECT_TRUE(Tree(Out()).empty());
    EXPECT_THROW(Backup->Backup(&List, Dir.File("b.bak")), Exception);
    EXPECT_FALSE(Backup->Busy());
}

TEST_F(BackupTest, DeCompressChecksTheSectionMark)
{
    TMemoryStream In, Expanded;
    In.WriteString(std::string("EC9\0", 4) + I32(0));
    In.SetPosition(0);
    try {
        Backup->DeCompress(&In, &Expanded, true);
        ADD_FAILURE();
    } catch (const EBackupError& E) {
        EXPECT_EQ("Invalid archive type", E.Message());
    }
    // A missing archive: no title and no error.
    EXPECT_EQ("", Backup->GetArchiveTitle(Dir.File("missing.bak"), nullptr));
    EXPECT_FALSE(Backup->Restore(Dir.File("missing.bak"), Out()));
    EXPECT_TRUE(Errors.empty());
}

// What is stored is the file as it is when it is opened: one that grew, was replaced by another
// file or by a link since it was listed is stored whole as it is then, and the header's total
// says what the archive holds. One that changes while it is read is named, the files after it
// are stored, and the backup fails.
TEST_F(BackupTest, AFileChangedDuringTheBackupIsStoredAsItWasOpenedOrReported)
{
    Put(Src() + "/a.txt", Words(40000));
    Put(Src() + "/b.dat", Words(20000));
    Put(Src() + "/log.txt", Words(20000));
    Put(Src() + "/t.txt", "short");
    Put(Src() + "/z.txt", "after the log");
    Put(Dir.File("new.dat"), RandomBytes(60017, 5));
    Put(Dir.File("target.txt"), Words(30000));
    TStringList List;
    List.Add(Src() + "/*.*");
    bool Changed = false;
    Backup->OnProgress = [&](TObject*, const AnsiString& File, TPercentage, bool&) {
        if (!Changed && File == Src() + "/a.txt") {
            std::ofstream(Src() + "/log.txt", std::ios::binary | std::ios::app) << Words(50000);
            fs::rename(Dir.File("new.dat"), Src() + "/b.dat");
            fs::remove(Src() + "/t.txt");
            fs::create_symlink(Dir.File("target.txt"), Src() + "/t.txt");
            Changed = true;
        }
    };
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("changed.bak")));
    ASSERT_TRUE(Changed);
    EXPECT_TRUE(Backup->Problems().empty());
    EXPECT_EQ(5, Backup->FilesProcessed());
    Backup->OnProgress = nullptr;
    EXPECT_TRUE(RestoreFile(Dir.File("changed.bak"), Out()));
    EXPECT_TRUE(Errors.empty());
    const std::map<std::string, std::string> Expected{{"a.txt", Words(40000)},
                                                      {"b.dat", RandomBytes(60017, 5)},
                                                      {"log.txt", Words(20000) + Words(50000)},
                                                      {"t.txt", Words(30000)},
                                                      {"z.txt", "after the log"}};
    EXPECT_TRUE(Expected == Tree(Out()));
    // The independent reader agrees: the header's total is the sum of what is stored.
    std::string Json;
    uitest::RunCommand({Python, Script, "read", Dir.File("changed.bak")}, &Json);
    EXPECT_NE(std::string::npos,
              Json.find("\"total\": " + std::to_string(40000 + 60017 + 70000 + 30000 + 13)))
        << Json.substr(0, 200);
    EXPECT_NE(std::string::npos, Json.find("\"count\": 5")) << Json.substr(0, 200);

    // Cut while it is read (a log rotated): named, and the files after it are stored.
    Put(Src() + "/log.txt", Words(40000));
    Backup->OnProgress = [&](TObject*, const AnsiString& File, TPercentage, bool&) {
        if (File == Src() + "/log.txt")
            fs::resize_file(Src() + "/log.txt", 3);
    };
    fs::remove_all(Out());
    EXPECT_FALSE(Backup->Backup(&List, Dir.File("shrunk.bak")));
    EXPECT_EQ(std::vector<Integer>{1}, Errors);
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    EXPECT_EQ((R{{Src() + "/log.txt", fpChanged}}), Reported(*Backup));
    EXPECT_EQ(4, Backup->FilesProcessed());
    Backup->OnProgress = nullptr;
    Errors.clear();
    EXPECT_TRUE(RestoreFile(Dir.File("shrunk.bak"), Out()));
    EXPECT_EQ("after the log", ReadAll(Out() + "/z.txt"));
    EXPECT_EQ(RandomBytes(60017, 5), ReadAll(Out() + "/b.dat"));

    // Gone before it was read: left out and named. A file a pattern found fails nothing (the
    // folder holds no such file now); one the list gave by its own name, exactly or in other
    // letters' case, fails the backup: the archive lacks a file the caller asked for.
    const struct {
        std::vector<std::string> Given; // below Src()
        TFileProblem Problem;
    } Gone[] = {
        {{"/*.*"}, fpGone},
        {{"/log.txt", "/*.*"}, fpMissing},
        {{"/LOG.TXT", "/*.*"}, fpMissing},
        {{"/*.*", "/log.txt"}, fpMissing}, // found by the pattern first, and asked for by name
    };
    for (const auto& C : Gone) {
        SCOPED_TRACE(C.Given[0]);
        Put(Src() + "/log.txt", "log");
        TStringList Given;
        for (const std::string& G : C.Given)
            Given.Add(Src() + G);
        bool Removed = false; // once listed, before any file is read
        Backup->OnProgress = [&](TObject*, const AnsiString&, TPercentage, bool&) {
            if (!std::exchange(Removed, true))
                fs::remove(Src() + "/log.txt");
        };
        Errors.clear();
        EXPECT_EQ(C.Problem == fpGone, Backup->Backup(&Given, Dir.File("gone.bak")));
        EXPECT_EQ((R{{Src() + "/log.txt", C.Problem}}), Reported(*Backup));
        EXPECT_EQ(C.Problem == fpGone ? std::vector<Integer>{} : std::vector<Integer>{1}, Errors);
        EXPECT_EQ(4, Backup->FilesProcessed());
    }
}

// Names are stored as they are: a blank or a control character at the end is part of the name,
// and "same" beside "same " are two files.
TEST_F(BackupTest, NamesEndingInBlanksOrControlCharactersAreKept)
{
    const std::string Names[] = {"same", "same ",    "same  ", "tab\t", "cr\r",
                                 "nl\n", "bell\x07", " lead ", "\x01"};
    for (const std::string& N : Names)
        Put(Src() + "/" + N, "body of [" + N + "]");
    TStringList List;
    List.Add(Src() + "/*");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("names.bak")));
    EXPECT_EQ(static_cast<Integer>(std::size(Names)), Backup->FilesProcessed());
    for (bool FullPath : {false, true}) {
        fs::remove_all(Out());
        Backup->SetRestoreFullPath(FullPath);
        EXPECT_TRUE(RestoreFile(Dir.File("names.bak"), Out())) << FullPath;
        fs::path Base = FullPath ? fs::path(Out()) / Src().substr(1) : fs::path(Out());
        std::map<std::string, std::string> Expected;
        for (const std::string& N : Names)
            Expected[N] = "body of [" + N + "]";
        EXPECT_TRUE(Expected == Tree(Base)) << FullPath;
    }
    EXPECT_TRUE(Errors.empty());
}

using controlstests::TAsOwner;

// A folder that cannot be read fails the backup like a file that cannot be read, named; the
// other files are stored. Folders are entered as deep as they go.
TEST_F(BackupTest, UnreadableFoldersAreNamedAndDeepFoldersAreStored)
{
    Put(Src() + "/a.txt", "a");
    Put(Src() + "/locked/b.txt", "b");
    Put(Src() + "/locked/c.txt", "c");
    Put(Src() + "/open/d.txt", "d");
    std::string Deep = "deep";
    for (int I = 0; I < 300; ++I)
        Deep += "/d";
    Put(Src() + "/" + Deep + "/e.txt", "e");
    fs::permissions(Src() + "/locked", fs::perms::none);
    TStringList List;
    List.Add(Src() + "/*.txt /s");
    bool Ok = false;
    {
        const TAsOwner Owner(Dir.Path());
        Ok = Backup->Backup(&List, Dir.File("f.bak"));
    }
    fs::permissions(Src() + "/locked", fs::perms::owner_all);
    EXPECT_FALSE(Ok);
    EXPECT_EQ(std::vector<Integer>{1}, Errors);
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    EXPECT_EQ((R{{Src() + "/locked", fpUnreadable}}), Reported(*Backup));
    EXPECT_EQ(3, Backup->FilesProcessed());
    Errors.clear();
    Backup->SetRestoreFullPath(true);
    EXPECT_TRUE(RestoreFile(Dir.File("f.bak"), Out()));
    const std::map<std::string, std::string> Expected{
        {"a.txt", "a"}, {"open/d.txt", "d"}, {Deep + "/e.txt", "e"}};
    EXPECT_TRUE(Expected == Tree(Out() + Src()));
}

// A name given in the list that cannot be looked at (a folder on its way denies searching) is
// named as unreadable and fails the backup, or the folder below it that cannot be entered is,
// whatever characters its way holds ('\' is one of a name, to the wildcard rules too). So is each
// name a pattern lists in a folder that can be read but not searched.
TEST_F(BackupTest, NamesBelowAFolderThatCannotBeSearchedAreNamed)
{
    const struct {
        std::string Locked;             // below Src()
        std::string Given;              // below Locked
        std::vector<std::string> Named; // below Locked
    } Cases[] = {
        {"/locked", "/b.txt", {"/b.txt"}},         {"/back\\slash/dots...", "/c.txt", {"/c.txt"}},
        {"/a\\b", "/deeper/d.txt", {"/deeper"}},   {"/tail ", "/missing.txt", {"/missing.txt"}},
        {"/x\\y", "/*.txt", {"/b.txt", "/c.txt"}}, {"/locked", "/*.txt", {"/b.txt", "/c.txt"}},
        {"/locked", "/B.TXT", {"/b.txt"}},         {"/locked", "/*.txt /s", {"/deeper", "/b.txt", "/c.txt"}},
        {"/locked", "/x\\y/z.txt", {"/x\\y"}},     {"/locked", "/deeper\\d.txt", {"/deeper\\d.txt"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Locked + C.Given);
        fs::remove_all(Src());
        Put(Src() + "/a.txt", "a");
        Put(Src() + C.Locked + "/deeper/d.txt", "d");
        Put(Src() + C.Locked + "/b.txt", "b");
        Put(Src() + C.Locked + "/c.txt", "c");
        fs::permissions(Src() + C.Locked, fs::perms::owner_read);
        TStringList List;
        List.Add(Src() + "/a.txt");
        List.Add(Src() + C.Locked + C.Given);
        Errors.clear();
        bool Ok = false;
        {
            const TAsOwner Owner(Dir.Path());
            Ok = Backup->Backup(&List, Dir.File("l.bak"));
        }
        fs::permissions(Src() + C.Locked, fs::perms::owner_all);
        EXPECT_FALSE(Ok);
        EXPECT_EQ(std::vector<Integer>{1}, Errors);
        std::vector<std::pair<std::string, TFileProblem>> Named;
        for (const std::string& N : C.Named)
            Named.emplace_back(Src() + C.Locked + N, fpUnreadable);
        EXPECT_EQ(Named, Reported(*Backup));
        EXPECT_EQ(1, Backup->FilesProcessed());
    }
}

// Names without wildcards are found as the wildcard rules find them (letters in any case), each
// stored once, in the list's order; a folder named is no file, and is named.
TEST_F(BackupTest, NamedFilesAreFoundAsTheWildcardRulesFindThem)
{
    Put(Src() + "/a.txt", "a");
    Put(Src() + "/B.txt", "b");
    Put(Src() + "/sub/c.txt", "c");
    TStringList List;
    for (const char* Name : {"/B.TXT", "/a.txt", "/sub", "/missing.txt", "/A.TXT", "/sub/C.txt", "/a.txt"})
        List.Add(Src() + Name);
    Backup->SetSaveFileID(true);
    EXPECT_FALSE(Backup->Backup(&List, Dir.File("n.bak"))); // a name the list gives is missing
    EXPECT_EQ((std::vector<std::pair<std::string, TFileProblem>>{{Src() + "/sub", fpFolder},
                                                                 {Src() + "/missing.txt", fpMissing}}),
              Reported(*Backup));
    EXPECT_EQ(3, Backup->FilesProcessed());
    TStringList Ids;
    Backup->GetArchiveTitle(Dir.File("n.bak"), &Ids);
    std::vector<std::string> Names;
    for (Integer I = 0; I < Ids.Count(); ++I)
        Names.push_back(Ids.Strings(I).substr(0, Ids.Strings(I).find('\t')));
    EXPECT_EQ((std::vector<std::string>{Src() + "/B.txt", Src() + "/a.txt", Src() + "/sub/c.txt"}), Names);
}

// A name given in the list that names a file exactly is that file, as it is given: blanks at its
// ends are part of it, its wildcard characters are characters, and its case twins are other files.
// A name that names nothing exactly is read by the wildcard rules. A pattern's '*' takes names
// that begin with '*' too.
TEST_F(BackupTest, ExactNamesAreTakenAsGivenAndPatternsTakeEveryMatchTheFileNamedLikeThemAmongThem)
{
    const std::string Names[] = {"same", "same ", " same", "Same", "a*b", "ab",
                                 "axb",  "a?c",   "abc",   "*",    "*x",  "?"};
    for (const std::string& N : Names)
        Put(Src() + "/" + N, "[" + N + "]");
    struct Case {
        std::vector<std::string> Given; // below Src()
        std::vector<std::string> Stored;
    } Cases[] = {
        {{"/same "}, {"same "}},
        {{"/same"}, {"same"}},
        {{"/ same"}, {" same"}},
        {{"/Same", "/same"}, {"Same", "same"}},
        // A name with wildcard characters is a pattern, whether a file has that very name or not.
        {{"/a*b"}, {"a*b", "ab", "axb"}},
        {{"/a?c"}, {"a?c", "abc"}},
        {{"/*"}, {" same", "*", "*x", "?", "Same", "a*b", "a?c", "ab", "abc", "axb", "same", "same "}},
        {{"/?"}, {"*", "?"}},
        {{"/SAME "}, {"same "}}, // no such name: found as the rules find it
        {{"/a*c"}, {"abc", "a?c"}},
        {{"/*x"}, {"*x"}},
        {{"/a*b", "/ab"}, {"a*b", "ab", "axb"}}, // a name a pattern took already: stored once
        {{"/* /s"}, {" same", "*", "*x", "?", "Same", "a*b", "a?c", "ab", "abc", "axb", "same", "same "}},
    };
    for (const Case& C : Cases) {
        std::string Given;
        TStringList List;
        for (const std::string& G : C.Given) {
            List.Add(Src() + G);
            Given += "[" + G + "] ";
        }
        Errors.clear();
        ASSERT_TRUE(Backup->Backup(&List, Dir.File("exact.bak"))) << Given;
        EXPECT_TRUE(Backup->Problems().empty()) << Given;
        fs::remove_all(Out());
        EXPECT_TRUE(RestoreFile(Dir.File("exact.bak"), Out())) << Given;
        std::map<std::string, std::string> Expected;
        for (const std::string& N : C.Stored)
            Expected[N] = "[" + N + "]";
        EXPECT_TRUE(Expected == Tree(Out())) << Given;
    }
}

// A file changed while it is read keeps its archive flag: the next incremental backup stores it
// as it is then. So does a link put in place of a file: its flag is that of the file it leads
// to, which says nothing of the link.
TEST_F(BackupTest, AnIncrementalBackupTakesAFileChangedWhileTheLastOneReadIt)
{
    Put(Src() + "/a.txt", RandomBytes(40000, 1));
    Put(Src() + "/b.txt", "b");
    Put(Src() + "/c.txt", "c");
    // Written long before the backup, as files are: any change gives it another time.
    fs::last_write_time(Src() + "/a.txt", fs::last_write_time(Src() + "/a.txt") - std::chrono::hours(1));
    if (FileSetAttr(Src() + "/b.txt", 0) != 0 || (FileGetAttr(Src() + "/b.txt") & faArchive))
        GTEST_SKIP() << "the file system keeps no archive flag";
    FileSetAttr(Src() + "/b.txt", faArchive);
    TStringList List;
    List.Add(Src() + "/*.txt");
    Backup->SetBackupMode(bmIncremental);
    bool Changed = false;
    Backup->OnProgress = [&](TObject*, const AnsiString& File, TPercentage, bool&) {
        if (!Changed && File == Src() + "/a.txt") {
            // New bytes over the old ones, the size kept.
            std::fstream F(Src() + "/a.txt", std::ios::binary | std::ios::in | std::ios::out);
            F << RandomBytes(40000, 2);
            Changed = true;
        }
    };
    EXPECT_FALSE(Backup->Backup(&List, Dir.File("1.bak")));
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    EXPECT_EQ((R{{Src() + "/a.txt", fpChanged}}), Reported(*Backup));
    Backup->OnProgress = nullptr;
    fs::remove(Src() + "/c.txt");
    fs::create_symlink(Src() + "/b.txt", Src() + "/c.txt");
    Errors.clear();
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("2.bak")));
    EXPECT_EQ(2, Backup->FilesProcessed());
    ASSERT_TRUE(RestoreFile(Dir.File("2.bak"), Out()));
    const std::map<std::string, std::string> Expected{{"a.txt", RandomBytes(40000, 2)}, {"c.txt", "b"}};
    EXPECT_TRUE(Expected == Tree(Out()));
    // Both are cleared now, through the file itself: the link is taken again.
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("3.bak")));
    EXPECT_EQ(1, Backup->FilesProcessed());
}

// What a backup cannot hold is named, not left out in silence: a link to a folder (never entered)
// and an empty folder below a recursive pattern's folder. Neither fails the backup.
TEST_F(BackupTest, LinksToFoldersAndEmptyFoldersAreNamed)
{
    Put(Src() + "/a.txt", "a");
    Put(Src() + "/full/b.txt", "b");
    fs::create_directories(Src() + "/empty");
    fs::create_directories(Src() + "/outer/inner");
    fs::create_directory_symlink(Src() + "/full", Src() + "/tofull");
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    struct Case {
        std::string Given;
        R Named;
        Integer Stored;
    } Cases[] = {
        {Src() + "/* /s",
         {{Src() + "/empty", fpNotAFile},
          {Src() + "/outer/inner", fpNotAFile},
          {Src() + "/tofull", fpNotAFile}},
         2},
        {Src() + "/*", {{Src() + "/tofull", fpNotAFile}}, 1},
        // A folder the list names takes no file: named, and the backup fails.
        {Src() + "/tofull", {{Src() + "/tofull", fpFolder}}, 0},
        {Src() + "/empty", {{Src() + "/empty", fpFolder}}, 0},
        {Src() + "/full", {{Src() + "/full", fpFolder}}, 0},
        {Src() + "/full/", {{Src() + "/full/", fpFolder}}, 0},
        {Src() + "/full/ /s", {{Src() + "/full/", fpFolder}}, 0},
        {Src() + "/full/.", {{Src() + "/full/.", fpFolder}}, 0},
        {Src() + "/full/*", {}, 1},
    };
    for (const Case& C : Cases) {
        TStringList List;
        List.Add(C.Given);
        List.Add(Src() + "/a.txt");
        Errors.clear();
        const bool Folder =
            std::any_of(C.Named.begin(), C.Named.end(), [](const auto& N) { return N.second == fpFolder; });
        EXPECT_EQ(!Folder, Backup->Backup(&List, Dir.File("kinds.bak"))) << C.Given;
        EXPECT_EQ(Folder ? std::vector<Integer>{1} : std::vector<Integer>{}, Errors) << C.Given;
        R Named = Reported(*Backup);
        std::sort(Named.begin(), Named.end());
        EXPECT_EQ(C.Named, Named) << C.Given;
        EXPECT_EQ(C.Stored + (C.Given == Src() + "/*" || C.Given == Src() + "/* /s" ? 0 : 1),
                  Backup->FilesProcessed())
            << C.Given;
    }
}

// Names that are plain file names here come back, whatever they would mean elsewhere.
TEST_F(BackupTest, EveryLegalNameIsRestored)
{
    const std::string Names[] = {"aux.c",
                                 "con.h",
                                 "nul.txt",
                                 "com1.log",
                                 "prn",
                                 "log-12:30.txt",
                                 "CON",
                                 " lead",
                                 "dots...",
                                 "caf\xc3\xa9.txt",
                                 std::string(255 - 4, 'n') + ".txt",
                                 std::string(246, 'm'),
                                 std::string(80, 'x') + std::string(58, '\xe2') /* not UTF-8 */};
    for (const std::string& N : Names)
        Put(Src() + "/" + N, "body of " + N);
    TStringList List;
    List.Add(Src() + "/*");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("names.bak")));
    EXPECT_EQ(static_cast<Integer>(std::size(Names)), Backup->FilesProcessed());
    for (bool FullPath : {false, true}) {
        fs::remove_all(Out());
        Backup->SetRestoreFullPath(FullPath);
        EXPECT_TRUE(RestoreFile(Dir.File("names.bak"), Out())) << FullPath;
        EXPECT_TRUE(Errors.empty());
        fs::path Base = FullPath ? fs::path(Out()) / Src().substr(1) : fs::path(Out());
        for (const std::string& N : Names)
            EXPECT_EQ("body of " + N, ReadAll((Base / N).string())) << N;
        EXPECT_EQ(std::size(Names), Tree(Base).size()); // no temporary file left
    }
    // Names stored on the original platform: both separators, and ':' inside a name.
    std::string Archive = Header() + Name("C:\\d\\a:b") + I32(Date1990) + Section(Stored("colon")) +
                          Name("C:\\x\\nul.txt") + I32(Date1990) + Section(Stored("nul")) +
                          Name("/home/x/back\\slash.txt") + I32(Date1990) + Section(Stored("own")) + I32(0);
    TMemoryStream S;
    S.WriteString(Archive);
    S.SetPosition(0);
    fs::remove_all(Out());
    Backup->SetRestoreFullPath(true);
    EXPECT_TRUE(Backup->RestoreFromStream(&S, Out()));
    EXPECT_EQ("colon", ReadAll(Out() + "/d/a:b"));
    EXPECT_EQ("nul", ReadAll(Out() + "/x/nul.txt"));
    // In a name stored here '\' is a character of the name.
    EXPECT_EQ("own", ReadAll(Out() + "/home/x/back\\slash.txt"));
}

// The modification time of a file by its own name ('\' included), through the file system.
time_t ModifiedAt(const std::string& Name)
{
    struct stat St {};
    return stat(Name.c_str(), &St) == 0 ? St.st_mtime : -1;
}

// Restored files keep their dates to the archive's two seconds, whether they share a minute, an
// hour or neither (across the year, so both sides of a clock change where the zone has one).
TEST_F(BackupTest, RestoredFilesKeepTheirDates)
{
    const time_t Base = 1781049600; // a Wednesday at midnight, UTC, in 2026
    const time_t Offsets[] = {0, 2, 58, 60, 62, 3598, 3600, 86400 * 150 + 7322, 86400 * 300 + 44};
    std::map<std::string, time_t> Dates;
    for (std::size_t I = 0; I < std::size(Offsets); ++I) {
        const std::string Name = "f" + std::to_string(I) + ".txt";
        Put(Src() + "/" + Name, Name);
        const struct timespec Times[2] = {{Base + Offsets[I], 0}, {Base + Offsets[I], 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, (Src() + "/" + Name).c_str(), Times, 0));
        Dates[Name] = Base + Offsets[I];
    }
    TStringList List;
    List.Add(Src() + "/*.*");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("d.bak")));
    EXPECT_TRUE(RestoreFile(Dir.File("d.bak"), Out()));
    for (const auto& [Name, When] : Dates)
        EXPECT_EQ(When, ModifiedAt(Out() + "/" + Name)) << Name;
}

// '\' is a character of a file name here: files and folders that hold it are listed by a
// recursive pattern, stored, restored under the same names with their dates, and their archive
// flags are cleared like any other file's.
TEST_F(BackupTest, NamesHoldingABackslashAreStoredAndRestored)
{
    const std::map<std::string, std::string> Files{
        {"back\\slash.txt", "one"}, {"dir\\name/inner.txt", "two"}, {"dir\\name/deep\\er/x\\y", "three"}};
    for (const auto& [Name, Body] : Files)
        Put(Src() + "/" + Name, Body);
    std::map<std::string, time_t> Dates;
    for (const auto& [Name, Body] : Files)
        Dates[Name] = ModifiedAt(Src() + "/" + Name) / 2 * 2; // the archive keeps two-second steps
    TStringList List;
    List.Add(Src() + "/* /s");
    Backup->SetSaveFileID(true);
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("bs.bak")));
    EXPECT_EQ(3, Backup->FilesProcessed());
    TStringList Ids;
    Backup->GetArchiveTitle(Dir.File("bs.bak"), &Ids);
    ASSERT_EQ(3, Ids.Count());
    const std::string Line = Ids.Strings(2); // folders first
    EXPECT_EQ(Src() + "/back\\slash.txt\t", Line.substr(0, Src().size() + 16)) << Line;
    EXPECT_EQ("=3", Line.substr(Line.size() - 2)) << Line;

    Backup->SetRestoreFullPath(true);
    EXPECT_TRUE(RestoreFile(Dir.File("bs.bak"), Out()));
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Files, Tree(Out() + Src()));
    // Back to the stored names, where the files came from.
    fs::remove_all(Src());
    EXPECT_TRUE(RestoreFile(Dir.File("bs.bak"), ""));
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Files, Tree(Src()));
    for (const auto& [Name, When] : Dates)
        EXPECT_EQ(When, ModifiedAt(Src() + "/" + Name)) << Name;

    Backup->SetSaveFileID(false);
    Backup->SetBackupMode(bmIncremental);
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("1.bak")));
    EXPECT_EQ(3, Backup->FilesProcessed());
    if (FileGetAttr(Dir.File("1.bak")) & faArchive && FileSetAttr(Dir.File("1.bak"), 0) == 0 &&
        !(FileGetAttr(Dir.File("1.bak")) & faArchive)) {
        ASSERT_TRUE(Backup->Backup(&List, Dir.File("2.bak")));
        EXPECT_EQ(0, Backup->FileCount()); // every flag was cleared
    }
}

// Names a person chose that hold '\': the files listed (by their names and by a pattern), the
// archive and its volumes, and the folder restored into. Each is the one file or folder named;
// nothing is read from, written to or restored into the folders the names would make if '\'
// broke them ("a/b.txt" beside "a\b.txt"), nor beside or above the folders chosen.
TEST_F(BackupTest, ABackslashInANameChosenIsACharacterOfIt)
{
    const struct {
        const char* Archive; // below the test's folder
        Integer MaxSize;     // volumes of this size, or one archive
        bool FullPath;       // restored with the stored folders
    } Cases[] = {
        {"arch\\ive.bak", 0, false},
        {"set\\one/arch.bak", 0, true},
        {"vol\\umes/arch.bak", 100000, false},
        {"..\\up\\arch.bak", 100000, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Archive);
        fs::remove_all(Src());
        fs::remove_all(Out());
        for (const auto& E : fs::directory_iterator(Dir.Path()))
            fs::remove_all(E.path());
        const std::map<std::string, std::string> Chosen{
            {"a\\b.txt", "one"}, {"dir\\x/y.txt", RandomBytes(150000, 5)}, {"dir\\x/z.txt", "three"}};
        const std::map<std::string, std::string> Decoys{{"a/b.txt", "decoy"}, {"dir/x/y.txt", "decoy"}};
        for (const auto& [Name, Body] : Chosen)
            Put(Src() + "/" + Name, Body);
        for (const auto& [Name, Body] : Decoys)
            Put(Src() + "/" + Name, Body);
        const fs::path Archive = Dir.Path() / C.Archive;
        fs::create_directories(Archive.parent_path());
        TStringList List;
        List.Add(Src() + "/a\\b.txt");
        List.Add(Src() + "/dir\\x/*.txt");
        Backup->SetMaxSize(C.MaxSize);
        Backup->SetRestoreFullPath(C.FullPath);
        Disks.clear();
        Errors.clear();
        ASSERT_TRUE(Backup->Backup(&List, Archive.string()));
        EXPECT_EQ(3, Backup->FilesProcessed());
        // The archive and its volumes, in its own folder only.
        std::set<std::string> Made;
        for (const auto& E : fs::recursive_directory_iterator(Dir.Path()))
            if (E.is_regular_file() && E.path().string().rfind(Src() + "/", 0) != 0)
                Made.insert(fs::relative(E.path(), Archive.parent_path()).string());
        std::set<std::string> Expected{Archive.filename().string()};
        for (std::size_t Disk = 2; Disk <= Disks.size() + 1; ++Disk)
            Expected.insert(
                fs::path(ChangeFileExt(Archive.filename().string(), ".00" + std::to_string(Disk))).string());
        EXPECT_EQ(Made, Expected);
        EXPECT_EQ(Disks.empty(), C.MaxSize == 0);

        const std::string Target = Out() + "/to\\here";
        fs::create_directories(Target);
        Disks.clear();
        ASSERT_TRUE(RestoreFile(Archive.string(), Target));
        EXPECT_TRUE(Errors.empty());
        std::map<std::string, std::string> Restored;
        for (const auto& [Name, Body] : Chosen)
            Restored[C.FullPath ? Src().substr(1) + "/" + Name : fs::path(Name).filename().string()] = Body;
        EXPECT_TRUE(Restored == Tree(Target)) << "restored elsewhere than the names stored";
        EXPECT_EQ(Tree(Out()).size(), Chosen.size()) << "restored outside the folder chosen";
    }
}

// A file that cannot be read fails the backup rather than being left out in silence; what is
// no regular file (a pipe, a link that leads nowhere) is not stored and stops nothing.
TEST_F(BackupTest, AFileThatCannotBeReadFailsTheBackupAndOtherKindsOfFileAreLeftOut)
{
    Put(Src() + "/a.txt", "a");
    Put(Src() + "/held.txt", "held");
    ASSERT_EQ(0, mkfifo((Src() + "/pipe.txt").c_str(), 0600));
    fs::create_symlink(Src() + "/nowhere", Src() + "/dangling.txt");
    TStringList List;
    List.Add(Src() + "/*.txt");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("1.bak"))); // nothing waits for the pipe's writer
    EXPECT_EQ(2, Backup->FilesProcessed());
    EXPECT_TRUE(RestoreFile(Dir.File("1.bak"), Out()));
    const std::map<std::string, std::string> Stored{{"a.txt", "a"}, {"held.txt", "held"}};
    EXPECT_EQ(Stored, Tree(Out()));
    EXPECT_TRUE(Errors.empty());

    // Held by another opener that denies reading.
    TFileStream Holder(Src() + "/held.txt", fmOpenRead | fmShareExclusive);
    EXPECT_FALSE(Backup->Backup(&List, Dir.File("2.bak")));
    EXPECT_EQ(std::vector<Integer>{1}, Errors);
}

// The target folder may be a link the user chose. Restored files get the permissions they were
// stored with, less the umask and without set-id bits, whether they are new or replace a file.
TEST_F(BackupTest, ALinkedTargetFolderIsFollowedAndFilesKeepTheirStoredPermissions)
{
    Put(Src() + "/tool.sh", "#!/bin/sh\n");
    Put(Src() + "/data.txt", "data");
    Put(Src() + "/secret.txt", "secret");
    fs::permissions(Src() + "/tool.sh", fs::perms(04755));
    fs::permissions(Src() + "/secret.txt", fs::perms(0600));
    // A file that does not compress, so that the set spans volumes and the permissions record is
    // read from the last one.
    Put(Src() + "/noise.bin", RandomBytes(30000, 4));
    TStringList List;
    List.Add(Src() + "/*.*");
    Backup->SetMaxSize(static_cast<Integer>(TBackupFile::VolumeRoom((Src() + "/secret.txt").size()) + 60));
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("p.bak")));
    EXPECT_FALSE(Disks.empty());
    fs::create_directories(Dir.File("real"));
    fs::create_directory_symlink(Dir.File("real"), Dir.File("chosen"));
    Put(Dir.File("real/data.txt"), "old");
    fs::permissions(Dir.File("real/data.txt"), fs::perms(0600));
    mode_t Old = umask(022);
    bool Ok = RestoreFile(Dir.File("p.bak"), Dir.File("chosen"));
    umask(Old);
    EXPECT_TRUE(Ok);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ("data", ReadAll(Dir.File("real/data.txt")));
    EXPECT_EQ(fs::perms(0755), fs::status(Dir.File("real/tool.sh")).permissions());
    EXPECT_EQ(fs::perms(0644), fs::status(Dir.File("real/data.txt")).permissions());
    EXPECT_EQ(fs::perms(0600), fs::status(Dir.File("real/secret.txt")).permissions());

    // A stricter umask takes its bits away.
    Old = umask(077);
    Ok = RestoreFile(Dir.File("p.bak"), Dir.File("strict"));
    umask(Old);
    EXPECT_TRUE(Ok);
    EXPECT_EQ(fs::perms(0700), fs::status(Dir.File("strict/tool.sh")).permissions());
    EXPECT_EQ(fs::perms(0600), fs::status(Dir.File("strict/data.txt")).permissions());
}

// Archives without the permissions record (as every other writer makes them) restore as before:
// a file written over keeps its permissions, a new one is made like any new file; a record that
// does not fit the archive's files is left unused.
TEST_F(BackupTest, ArchivesWithoutUsablePermissionsGiveNewFilesTheUsualOnes)
{
    const std::string Files = Name("C:\\a.txt") + I32(Date1990) + Section(Stored("aaa")) + Name("C:\\b.txt") +
                              I32(Date1990) + Section(Stored("bbb"));
    auto Bits = [](int Mode) {
        return std::string{static_cast<char>(Mode & 0xFF), static_cast<char>(Mode >> 8)};
    };
    struct Case {
        const char* What;
        std::string Record;
    } Cases[] = {
        {"none", ""},
        {"one file short", Name("FILE:LIST") + I32(Date1990) + Section(Stored("MODE" + Bits(0777)))},
        {"no mark", Name("FILE:LIST") + I32(Date1990) + Section(Stored("EDOM" + Bits(0777) + Bits(0777)))},
    };
    for (const Case& C : Cases) {
        fs::remove_all(Out());
        Put(Out() + "/b.txt", "old");
        fs::permissions(Out() + "/b.txt", fs::perms(0640));
        Put(Dir.File("n.bak"), Header(6, 2) + Files + C.Record + I32(0));
        mode_t Old = umask(022);
        bool Ok = RestoreFile(Dir.File("n.bak"), Out());
        umask(Old);
        EXPECT_TRUE(Ok) << C.What;
        EXPECT_TRUE(Errors.empty()) << C.What;
        EXPECT_EQ("aaa", ReadAll(Out() + "/a.txt")) << C.What;
        EXPECT_EQ(fs::perms(0644), fs::status(Out() + "/a.txt").permissions()) << C.What;
        EXPECT_EQ(fs::perms(0640), fs::status(Out() + "/b.txt").permissions()) << C.What;
    }

    // A fitting record written by hand: its bits, less the umask.
    fs::remove_all(Out());
    Put(Dir.File("m.bak"), Header(6, 2) + Files + Name("FILE:LIST") + I32(Date1990) +
                               Section(Stored("MODE" + Bits(0750) + Bits(06777))) + I32(0));
    mode_t Old = umask(002);
    EXPECT_TRUE(RestoreFile(Dir.File("m.bak"), Out()));
    umask(Old);
    EXPECT_EQ(fs::perms(0750), fs::status(Out() + "/a.txt").permissions());
    EXPECT_EQ(fs::perms(0775), fs::status(Out() + "/b.txt").permissions());
}

// An archive without the permissions record, restored over a name that is a link to a file
// elsewhere: the link is no file written over, so the restored file is made like any new file,
// not given the bits (set-id ones included) of what the link leads to; that file is left as it
// was.
TEST_F(BackupTest, ARestoreOverALinkDoesNotTakeTheBitsOfWhatItLeadsTo)
{
    const std::string Files = Name("C:\\b.txt") + I32(Date1990) + Section(Stored("bbb"));
    struct Case {
        const char* What;
        int OutsideMode;
    } Cases[] = {
        {"a set-user-id program", 04755},
        {"a file open to everyone", 0777},
        {"a private file", 0600},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        fs::remove_all(Out());
        fs::remove_all(Dir.File("elsewhere"));
        Put(Dir.File("elsewhere/prog"), "outside");
        fs::permissions(Dir.File("elsewhere/prog"), fs::perms(C.OutsideMode));
        fs::create_directories(Out());
        fs::create_symlink(Dir.File("elsewhere/prog"), Out() + "/b.txt");
        Put(Dir.File("l.bak"), Header(3, 1) + Files + I32(0));
        mode_t Old = umask(022);
        bool Ok = RestoreFile(Dir.File("l.bak"), Out());
        umask(Old);
        EXPECT_TRUE(Ok);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(Out() + "/b.txt")));
        EXPECT_EQ("bbb", ReadAll(Out() + "/b.txt"));
        EXPECT_EQ(fs::perms(0644), fs::status(Out() + "/b.txt").permissions())
            << "restored with the bits of the file the link led to";
        EXPECT_EQ("outside", ReadAll(Dir.File("elsewhere/prog")));
        EXPECT_EQ(fs::perms(C.OutsideMode), fs::status(Dir.File("elsewhere/prog")).permissions());
    }
}

// The permissions are set once the last file is in: a restored file replaced since then (by a
// link, by another name of a file outside, or with its folder swapped for a link to a folder
// outside that holds a file of that name) is left alone, and so is what it leads to.
TEST_F(BackupTest, PermissionsGoOnlyToTheFilesTheRestoreWrote)
{
    Put(Src() + "/a/a.sh", "a");
    Put(Src() + "/b/b.txt", Words(60000));
    fs::permissions(Src() + "/a/a.sh", fs::perms(0777));
    TStringList List;
    List.Add(Src() + "/*.* /s");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("l.bak")));
    Backup->SetRestoreFullPath(true);
    const std::string Into = Out() + Src(); // where the stored tree goes
    struct Case {
        const char* What;
        void (*Swap)(const std::string& Into, const std::string& Outside);
    } Cases[] = {
        {"link",
         [](const std::string& Into, const std::string& Outside) {
             fs::remove(Into + "/a/a.sh");
             fs::create_symlink(Outside + "/a.sh", Into + "/a/a.sh");
         }},
        {"hard link",
         [](const std::string& Into, const std::string& Outside) {
             fs::remove(Into + "/a/a.sh");
             fs::create_hard_link(Outside + "/a.sh", Into + "/a/a.sh");
         }},
        {"folder",
         [](const std::string& Into, const std::string& Outside) {
             fs::rename(Into + "/a", Into + "/moved");
             fs::create_directory_symlink(Outside, Into + "/a");
         }},
    };
    for (const Case& C : Cases) {
        fs::remove_all(Out());
        fs::remove_all(Dir.File("outside"));
        Put(Dir.File("outside/a.sh"), "mine");
        fs::permissions(Dir.File("outside/a.sh"), fs::perms(0600));
        bool Swapped = false;
        Backup->OnProgress = [&](TObject*, const AnsiString& File, TPercentage, bool&) {
            if (!Swapped && File == Src() + "/b/b.txt" && fs::exists(Into + "/a/a.sh")) {
                C.Swap(Into, Dir.File("outside"));
                Swapped = true;
            }
        };
        mode_t Old = umask(0);
        EXPECT_TRUE(RestoreFile(Dir.File("l.bak"), Out())) << C.What;
        umask(Old);
        ASSERT_TRUE(Swapped) << C.What;
        EXPECT_EQ(fs::perms(0600), fs::status(Dir.File("outside/a.sh")).permissions()) << C.What;
        EXPECT_EQ("mine", ReadAll(Dir.File("outside/a.sh"))) << C.What;
        EXPECT_EQ(Words(60000), ReadAll(Into + "/b/b.txt")) << C.What;
    }
}

// Volumes go upwards: one that names itself or an earlier one is refused, however willing the
// disk handler.
TEST_F(BackupTest, VolumesThatLeadBackAreRefused)
{
    const std::string Entry = Name("C:\\f.txt") + I32(Date1990);
    const std::string Part = Section(Stored("part"));
    struct Case {
        const char* What;
        std::string Second, Third;
    } Cases[] = {
        {"itself", Part + Name("NEXT:DISK002"), ""},
        {"backwards", Part + Name("NEXT:DISK003"), Part + Name("NEXT:DISK002")},
        {"the first", Part + Name("NEXT:DISK001"), ""},
    };
    int Asked = 0;
    Backup->OnNeedDisk = [&](TObject*, Word, bool&) { ++Asked; }; // always goes on
    for (const Case& C : Cases) {
        fs::remove_all(Dir.File("loop"));
        Put(Dir.File("loop/a.bak"), Header() + Entry + Part + Name("NEXT:DISK002"));
        Put(Dir.File("loop/a.002"), C.Second);
        if (!C.Third.empty())
            Put(Dir.File("loop/a.003"), C.Third);
        Errors.clear();
        Asked = 0;
        fs::remove_all(Out());
        EXPECT_FALSE(RestoreFile(Dir.File("loop/a.bak"), Out())) << C.What;
        EXPECT_EQ(std::vector<Integer>{5}, Errors) << C.What;
        EXPECT_LE(Asked, 2) << C.What;
        EXPECT_TRUE(!fs::exists(Out()) || Tree(Out()).empty()) << C.What;
    }
}

// The largest total says "2 GiB or more"; an archive of one volume that cannot hold that much is
// refused before anything is written.
TEST_F(BackupTest, AHeaderTotalBeyondWhatTheArchiveHoldsIsRefused)
{
    const std::string Block = ZeroChunkBlock();
    ASSERT_FALSE(Block.empty());
    std::string Blocks;
    for (int I = 0; I < 200; ++I)
        Blocks += Block;
    std::string Body = Name("C:\\bomb") + I32(Date1990) + Section(Blocks) + I32(0);
    Put(Dir.File("bomb.bak"), Header(0x7FFFFFFF) + Body);
    EXPECT_FALSE(RestoreFile(Dir.File("bomb.bak"), Out()));
    EXPECT_EQ(std::vector<Integer>{5}, Errors);
    EXPECT_TRUE(!fs::exists(Out()) || Tree(Out()).empty());
    // The same blocks under their true total restore.
    Errors.clear();
    Put(Dir.File("true.bak"), Header(200 * 16384) + Body);
    EXPECT_TRUE(RestoreFile(Dir.File("true.bak"), Out()));
    EXPECT_EQ(200u * 16384u, fs::file_size(Out() + "/bomb"));
}

// The same for a set of volumes: what they hold is the bound, and a set that holds less than it
// claims is refused once its last volume is in, before that volume's bytes are written; the
// same volumes under their true total restore.
TEST_F(BackupTest, AVolumeSetHoldingLessThanItsTotalIsRefused)
{
    const std::string Block = ZeroChunkBlock();
    ASSERT_FALSE(Block.empty());
    std::string Blocks;
    for (int I = 0; I < 20; ++I)
        Blocks += Block;
    const std::string First = Name("C:\\first") + I32(Date1990) + Section(Stored("whole"));
    for (int Volumes : {2, 3}) {
        const int32_t True = 5 + Volumes * 20 * 16384;
        for (int32_t Total : {int32_t{0x7FFFFFFF}, True}) {
            fs::remove_all(Dir.File("set"));
            fs::remove_all(Out());
            Put(Dir.File("set/a.bak"), Header(Total, 2) + First + Name("C:\\bomb") + I32(Date1990) +
                                           Section(Blocks) + Name("NEXT:DISK002"));
            for (int V = 2; V <= Volumes; ++V)
                Put(Dir.File("set/a.00" + std::to_string(V)),
                    Section(Blocks) + (V < Volumes ? Name("NEXT:DISK00" + std::to_string(V + 1)) : I32(0)));
            Errors.clear();
            Disks.clear();
            bool Ok = RestoreFile(Dir.File("set/a.bak"), Out());
            EXPECT_EQ("whole", ReadAll(Out() + "/first")) << Volumes << " " << Total;
            if (Total == True) {
                EXPECT_TRUE(Ok) << Volumes;
                EXPECT_TRUE(Errors.empty()) << Volumes;
                EXPECT_EQ(static_cast<std::uintmax_t>(Volumes) * 20 * 16384, fs::file_size(Out() + "/bomb"));
            } else {
                EXPECT_FALSE(Ok) << Volumes;
                EXPECT_EQ(std::vector<Integer>{5}, Errors) << Volumes;
                EXPECT_EQ(1u, Tree(Out()).size()) << Volumes; // no bomb, no temporary file
            }
        }
    }
}

// Each chunk is a zlib stream of its own, as a fresh compressor makes it, at every level.
TEST_F(BackupTest, EveryChunkIsStoredAsAFreshZlibStreamOfIt)
{
    std::string Data = Words(50000) + RandomBytes(20000, 9) + Words(30000);
    Put(Src() + "/mixed.bin", Data);
    TStringList List;
    List.Add(Src() + "/mixed.bin");
    const std::pair<TCompressionLevel, int> Levels[] = {{TBackupFile::clFastest, 1},
                                                        {TBackupFile::clNone, 0},
                                                        {TBackupFile::clDefault, -1},
                                                        {TBackupFile::clMax, 9}};
    for (auto [Level, Zlib] : Levels) {
        std::string Expected =
            Name(Src() + "/mixed.bin") + I32(FileAge(Src() + "/mixed.bin")) + "EC2" + std::string(1, '\0');
        for (std::size_t At = 0; At < Data.size(); At += 16384) {
            std::string Chunk = Data.substr(At, 16384);
            std::string Out(16384, '\0');
            z_stream Z{};
            ASSERT_EQ(Z_OK, deflateInit(&Z, Zlib));
            Z.next_in = reinterpret_cast<Bytef*>(Chunk.data());
            Z.avail_in = static_cast<uInt>(Chunk.size());
            Z.next_out = reinterpret_cast<Bytef*>(Out.data());
            Z.avail_out = 16384;
            int Rc = deflate(&Z, Z_FINISH);
            std::size_t Packed = 16384 - Z.avail_out;
            deflateEnd(&Z);
            Expected += Rc == Z_STREAM_END ? I32(static_cast<int32_t>(Packed)) + Out.substr(0, Packed)
                                           : Stored(Chunk);
        }
        Expected = Header(static_cast<int32_t>(Data.size()), 1) + Expected + I32(0);
        Backup->SetCompressionLevel(Level);
        Backup->SetBackupTitle("title");
        TMemoryStream Stream;
        ASSERT_TRUE(Backup->BackupToStream(&List, &Stream));
        std::string All(static_cast<const char*>(Stream.Memory()), static_cast<std::size_t>(Stream.Size()));
        EXPECT_EQ(Expected, All.substr(0, Expected.size())) << Zlib;
        // Then the permissions record and the end mark.
        EXPECT_EQ(Name("FILE:LIST"), All.substr(Expected.size(), 13)) << Zlib;
        EXPECT_EQ(I32(0) + I32(0), All.substr(All.size() - 8)) << Zlib;
    }
}

} // namespace

namespace {

// While it lives, files of this process cannot grow beyond Bytes (as on a full disk, a write
// beyond fails).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit Limit{Bytes, FOld.rlim_max};
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    sighandler_t FOldHandler;
};

TEST_F(BackupTest, AFileThatCannotBeWrittenIsNamedAndTheArchiveIsNotBlamed)
{
    Put(Src() + "/a.txt", "first");
    Put(Src() + "/big.bin", RandomBytes(100000, 9));
    Put(Src() + "/z.txt", "last");
    TStringList List;
    List.Add(Src() + "/*.*");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("w.bak")));
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    // The disk fills up on the big file: error 1, the file named, the others restored.
    Put(Out() + "/big.bin", "kept");
    bool Ok = true;
    {
        const TFileSizeLimit Full(50000);
        Ok = RestoreFile(Dir.File("w.bak"), Out());
    }
    EXPECT_FALSE(Ok);
    EXPECT_EQ(std::vector<Integer>{1}, Errors);
    EXPECT_EQ((R{{Src() + "/big.bin", fpCannotWrite}}), Reported(*Backup));
    const std::map<std::string, std::string> Expected{
        {"a.txt", "first"}, {"big.bin", "kept"}, {"z.txt", "last"}};
    EXPECT_TRUE(Expected == Tree(Out()));

    // A folder that cannot be made (a file holds its name): the file is named, the rest restored.
    Errors.clear();
    fs::remove_all(Out());
    Put(Out() + Src(), "a file where a folder goes");
    Backup->SetRestoreFullPath(true);
    EXPECT_FALSE(RestoreFile(Dir.File("w.bak"), Out()));
    EXPECT_EQ(std::vector<Integer>{1}, Errors);
    EXPECT_EQ(3u, Backup->Problems().size());
    for (const TFileReport& P : Backup->Problems())
        EXPECT_EQ(fpCannotWrite, P.Problem) << P.Name;
}

// Back to the stored names: the folders on the way may be links, as they were when the files
// were stored.
TEST_F(BackupTest, AnInPlaceRestoreGoesThroughLinkedFolders)
{
    Put(Src() + "/real/a.txt", "through the link");
    fs::create_directory_symlink(Src() + "/real", Src() + "/link");
    TStringList List;
    List.Add(Src() + "/link/*.txt");
    ASSERT_TRUE(Backup->Backup(&List, Dir.File("l.bak")));
    fs::remove(Src() + "/real/a.txt");
    EXPECT_TRUE(RestoreFile(Dir.File("l.bak"), ""));
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ("through the link", ReadAll(Src() + "/real/a.txt"));
    EXPECT_TRUE(fs::is_symlink(Src() + "/link"));
}

// A restored name of any legal length is written (its temporary file takes no room of the
// path); a name too long for the system is named, and the files after it are restored.
TEST_F(BackupTest, NamesUpToTheLongestPathAreRestoredAndLongerOnesNamed)
{
    fs::create_directories(Out());
    const std::string Base = Out();
    // Parts of 200 bytes, then a last part that brings the whole to Length bytes.
    auto StoredFor = [&](std::size_t Length) {
        std::string Name;
        while (Base.size() + Name.size() + 201 + 100 < Length)
            Name += "/" + std::string(200, 'p');
        Name += "/" + std::string(Length - Base.size() - Name.size() - 1, 'q');
        return Name;
    };
    const std::string Longest = StoredFor(4095), TooLong = StoredFor(4096);
    std::string Archive = Header(20, 3) + Name(Longest) + I32(Date1990) + Section(Stored("longest")) +
                          Name(TooLong) + I32(Date1990) + Section(Stored("too long")) + Name("/x/after.txt") +
                          I32(Date1990) + Section(Stored("after")) + I32(0);
    TMemoryStream S;
    S.WriteString(Archive);
    S.SetPosition(0);
    Backup->SetRestoreFullPath(true);
    EXPECT_FALSE(Backup->RestoreFromStream(&S, Out()));
    EXPECT_EQ(std::vector<Integer>{5}, Errors);
    using R = std::vector<std::pair<std::string, TFileProblem>>;
    EXPECT_EQ((R{{TooLong, fpBadName}}), Reported(*Backup));
    ASSERT_EQ(4095u, (Base + Longest).size());
    EXPECT_EQ("longest", ReadAll(Base + Longest));
    EXPECT_EQ("after", ReadAll(Out() + "/x/after.txt"));
}

} // namespace

namespace {

// Removes what the folder Fd holds, each entry relative to its folder (a deep tree by name costs
// a walk from the root for each entry).
void EmptyFolder(int Fd)
{
    DIR* D = fdopendir(dup(Fd));
    if (!D)
        return;
    std::vector<std::string> Names;
    while (dirent* E = readdir(D))
        if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0)
            Names.push_back(E->d_name);
    closedir(D);
    for (const std::string& N : Names) {
        int Sub = openat(Fd, N.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (Sub >= 0) {
            EmptyFolder(Sub);
            close(Sub);
            unlinkat(Fd, N.c_str(), AT_REMOVEDIR);
        } else
            unlinkat(Fd, N.c_str(), 0);
    }
}

// Hostile archives cost work in proportion to their bytes: names of thousands of parts are
// refused by their length before any look at the disk, names deep below folders the archive made
// itself cost one look each, and a record after the files expands to no more than the files'
// permissions.
TEST_F(BackupTest, HostileNamesAndRecordsAreRefusedByTheirSize)
{
    std::string Parts;
    for (int I = 0; I < 16000; ++I)
        Parts += "/a";
    std::string Deep;
    while (Out().size() + Deep.size() + 2 + 10 < 4090)
        Deep += "/d";
    std::string Archive = Header(1000, 40);
    for (int I = 0; I < 20; ++I)
        Archive += Name(Parts + std::to_string(I)) + I32(Date1990) + Section(Stored("x"));
    for (int I = 0; I < 20; ++I)
        Archive += Name(Deep + "/" + std::to_string(I)) + I32(Date1990) + Section(Stored("y"));
    const std::string Bomb = ZeroChunkBlock();
    ASSERT_FALSE(Bomb.empty());
    std::string Blocks;
    for (int I = 0; I < 4096; ++I) // 64 MB of zeros
        Blocks += Bomb;
    Archive += Name("FILE:LIST") + I32(Date1990) + Section(Blocks) + I32(0);
    TMemoryStream S;
    S.WriteString(Archive);
    S.SetPosition(0);
    Backup->SetRestoreFullPath(true);
    EXPECT_FALSE(Backup->RestoreFromStream(&S, Out()));
    EXPECT_EQ(std::vector<Integer>{5}, Errors);
    ASSERT_EQ(20u, Backup->Problems().size());
    for (const TFileReport& P : Backup->Problems())
        EXPECT_EQ(fpBadName, P.Problem);
    // The last file was in hand when the damage came: it is not put in place.
    EXPECT_EQ(19, Backup->FilesProcessed());
    EXPECT_EQ("y", ReadAll(Out() + Deep + "/18"));
    EXPECT_FALSE(fs::exists(Out() + Deep + "/19"));
    int Fd = open(Out().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(Fd, 0);
    EmptyFolder(Fd);
    close(Fd);
}

} // namespace
