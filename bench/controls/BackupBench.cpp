// The backup archive against tar on the same trees, in the same run: backing up and restoring a
// tree of 96 MB (files from 1 KB to 16 MB, two thirds text-like, one third incompressible) with
// TBackupFile::Backup and Restore beside `tar czf` and `tar xzf` of the same tree; and a tree of
// 40,000 small files, where building the file list (patterns, duplicates) and the work per file
// are what counts, backed up as patterns and as 40,000 single names (beside `tar czf -T` of the
// same names) and restored (beside `tar xzf`), into an empty folder and over the files an earlier
// restore left there (beside `tar xzf` over its own earlier extraction).
// The trees are made once, in a temporary folder, at the first benchmark that needs them.

#include "controls/Backup.h"

#include "platform/rtl/StringLists.h"
#include "platform/testing/BenchStart.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Made on first use and kept to the end of the run (the clean-up below needs it then).
const fs::path& Root()
{
    static const fs::path* const R = [] {
        std::string Tmpl = (fs::temp_directory_path() / "backup-bench-XXXXXX").string();
        const char* Made = mkdtemp(Tmpl.data());
        return new fs::path(Made ? Made : Tmpl);
    }();
    return *R;
}

void Write(const fs::path& Name, const std::string& Data)
{
    fs::create_directories(Name.parent_path());
    std::ofstream(Name, std::ios::binary) << Data;
}

// Text-like bytes: words from a small vocabulary with numbers, compressing about 4:1.
std::string Text(std::size_t N, std::mt19937& Gen)
{
    static const char* const Words[] = {"prize",   "draw",  "ticket", "winner", "table", "guest", "evening",
                                        "company", "board", "cell",   "number", "the",   "of",    "and"};
    std::string S;
    S.reserve(N + 32);
    while (S.size() < N) {
        S += Words[Gen() % std::size(Words)];
        S += Gen() % 5 == 0 ? std::to_string(Gen() % 100000) + "\n" : " ";
    }
    S.resize(N);
    return S;
}

std::string Noise(std::size_t N, std::mt19937& Gen)
{
    std::string S(N, '\0');
    for (char& C : S)
        C = static_cast<char>(Gen());
    return S;
}

// 96 MB in 300 files across 10 folders.
const fs::path& BigTree()
{
    static const fs::path Tree = [] {
        fs::path T = Root() / "big";
        std::mt19937 Gen(42);
        std::size_t Total = 0;
        int I = 0;
        const std::size_t Sizes[] = {1024, 20000, 150000, 700000, 16u << 20};
        while (Total < (96u << 20)) {
            std::size_t N = Sizes[I % 5 == 4 ? (I % 20 == 4 ? 4 : 3) : I % 4];
            N = std::min(N, (96u << 20) - Total);
            Write(T / ("d" + std::to_string(I % 10)) / ("f" + std::to_string(I) + ".dat"),
                  I % 3 == 2 ? Noise(N, Gen) : Text(N, Gen));
            Total += N;
            ++I;
        }
        return T;
    }();
    return Tree;
}

const fs::path& ManyTree()
{
    static const fs::path Tree = [] {
        fs::path T = Root() / "many";
        std::mt19937 Gen(7);
        for (int I = 0; I < 40000; ++I)
            Write(T / ("d" + std::to_string(I % 40)) / ("n" + std::to_string(I) + ".txt"), Text(64, Gen));
        return T;
    }();
    return Tree;
}

void Shell(benchmark::State& State, const std::string& Command)
{
    if (std::system(Command.c_str()) != 0)
        State.SkipWithError(("failed: " + Command).c_str());
}

void RunBackup(benchmark::State& State, const fs::path& Tree, const char* Archive)
{
    uitest::StartBenchmark();
    TBackupFile Backup(nullptr);
    Backup.OnError = [&](TObject*, Integer, const AnsiString& Text) { State.SkipWithError(Text.c_str()); };
    TStringList List;
    // Every file twice over: the pattern below the root and the same files again by folder, so
    // the duplicate check sees every name.
    List.Add((Tree / "*.*").string() + " /s");
    List.Add((Tree / "d1" / "*.*").string());
    const std::string Name = (Root() / Archive).string();
    for (auto _ : State) {
        if (!Backup.Backup(&List, Name))
            State.SkipWithError("backup failed");
    }
    State.counters["MB"] = static_cast<double>(fs::file_size(Name)) / 1e6;
}

void RunRestore(benchmark::State& State, const char* Archive, const char* Into)
{
    uitest::StartBenchmark();
    TBackupFile Backup(nullptr);
    Backup.OnError = [&](TObject*, Integer, const AnsiString& Text) { State.SkipWithError(Text.c_str()); };
    const fs::path Target = Root() / Into;
    for (auto _ : State) {
        State.PauseTiming();
        fs::remove_all(Target);
        fs::create_directories(Target);
        State.ResumeTiming();
        if (!Backup.Restore((Root() / Archive).string(), Target.string()))
            State.SkipWithError("restore failed");
    }
}

void BM_Backup(benchmark::State& State)
{
    RunBackup(State, BigTree(), "big.bak");
}

void BM_TarCzf(benchmark::State& State)
{
    const std::string Cmd =
        "tar czf '" + (Root() / "big.tgz").string() + "' -C '" + BigTree().string() + "' .";
    for (auto _ : State)
        Shell(State, Cmd);
    State.counters["MB"] = static_cast<double>(fs::file_size(Root() / "big.tgz")) / 1e6;
}

void BM_Restore(benchmark::State& State)
{
    if (!fs::exists(Root() / "big.bak"))
        return State.SkipWithError("run BM_Backup first");
    RunRestore(State, "big.bak", "big-out");
}

void BM_TarXzf(benchmark::State& State)
{
    if (!fs::exists(Root() / "big.tgz"))
        return State.SkipWithError("run BM_TarCzf first");
    const fs::path Target = Root() / "big-tar";
    for (auto _ : State) {
        State.PauseTiming();
        fs::remove_all(Target);
        fs::create_directories(Target);
        State.ResumeTiming();
        Shell(State, "tar xzf '" + (Root() / "big.tgz").string() + "' -C '" + Target.string() + "'");
    }
}

void BM_BackupManyFiles(benchmark::State& State)
{
    RunBackup(State, ManyTree(), "many.bak");
}

void BM_TarCzfManyFiles(benchmark::State& State)
{
    const std::string Cmd =
        "tar czf '" + (Root() / "many.tgz").string() + "' -C '" + ManyTree().string() + "' .";
    for (auto _ : State)
        Shell(State, Cmd);
}

// Restoring the 40,000 small files (from the archive BM_BackupManyFiles made) beside `tar xzf` of
// the same tree, each into an empty folder.
void BM_RestoreManyFiles(benchmark::State& State)
{
    if (!fs::exists(Root() / "many.bak"))
        return State.SkipWithError("run BM_BackupManyFiles first");
    RunRestore(State, "many.bak", "many-out");
}

void BM_TarXzfManyFiles(benchmark::State& State)
{
    if (!fs::exists(Root() / "many.tgz"))
        return State.SkipWithError("run BM_TarCzfManyFiles first");
    const fs::path Target = Root() / "many-tar";
    for (auto _ : State) {
        State.PauseTiming();
        fs::remove_all(Target);
        fs::create_directories(Target);
        State.ResumeTiming();
        Shell(State, "tar xzf '" + (Root() / "many.tgz").string() + "' -C '" + Target.string() + "'");
    }
}

// Restoring the 40,000 small files over the same files, left by a restore before (not timed),
// beside `tar xzf` over its own earlier extraction of the same tree: each file there is replaced.
void BM_RestoreManyFilesOverExisting(benchmark::State& State)
{
    if (!fs::exists(Root() / "many.bak"))
        return State.SkipWithError("run BM_BackupManyFiles first");
    uitest::StartBenchmark();
    TBackupFile Backup(nullptr);
    Backup.OnError = [&](TObject*, Integer, const AnsiString& Text) { State.SkipWithError(Text.c_str()); };
    const fs::path Target = Root() / "many-over";
    const std::string Archive = (Root() / "many.bak").string();
    fs::remove_all(Target);
    fs::create_directories(Target);
    if (!Backup.Restore(Archive, Target.string()))
        return State.SkipWithError("first restore failed");
    for (auto _ : State) {
        // The files there are on the disk, as files long there are (for tar too).
        State.PauseTiming();
        sync();
        State.ResumeTiming();
        if (!Backup.Restore(Archive, Target.string()))
            State.SkipWithError("restore failed");
    }
    State.counters["files"] = static_cast<double>(Backup.FilesProcessed());
}

void BM_TarXzfManyFilesOverExisting(benchmark::State& State)
{
    if (!fs::exists(Root() / "many.tgz"))
        return State.SkipWithError("run BM_TarCzfManyFiles first");
    const fs::path Target = Root() / "many-tar-over";
    const std::string Cmd = "tar xzf '" + (Root() / "many.tgz").string() + "' -C '" + Target.string() + "'";
    fs::remove_all(Target);
    fs::create_directories(Target);
    Shell(State, Cmd);
    for (auto _ : State) {
        State.PauseTiming();
        sync();
        State.ResumeTiming();
        Shell(State, Cmd);
    }
}

// The many small files named one by one, as a program that picks its files passes them.
const fs::path& NamedList()
{
    static const fs::path* const L = [] {
        std::vector<std::string> Names;
        for (const auto& E : fs::recursive_directory_iterator(ManyTree()))
            if (E.is_regular_file())
                Names.push_back(E.path().string());
        std::sort(Names.begin(), Names.end());
        auto* P = new fs::path(Root() / "names.txt");
        std::ofstream Out(*P);
        for (const std::string& N : Names)
            Out << N << "\n";
        return P;
    }();
    return *L;
}

void BM_BackupManyNamedFiles(benchmark::State& State)
{
    uitest::StartBenchmark();
    TBackupFile Backup(nullptr);
    Backup.OnError = [&](TObject*, Integer, const AnsiString& Text) { State.SkipWithError(Text.c_str()); };
    TStringList List;
    List.LoadFromFile(NamedList().string());
    const std::string Name = (Root() / "named.bak").string();
    for (auto _ : State)
        if (!Backup.Backup(&List, Name))
            State.SkipWithError("backup failed");
    State.counters["files"] = static_cast<double>(Backup.FilesProcessed());
}

void BM_TarCzfManyNamedFiles(benchmark::State& State)
{
    const std::string Cmd =
        "tar czf '" + (Root() / "named.tgz").string() + "' -T '" + NamedList().string() + "'";
    for (auto _ : State)
        Shell(State, Cmd + " 2>/dev/null");
}

BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarCzf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarXzf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupManyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarCzfManyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreManyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarXzfManyFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreManyFilesOverExisting)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarXzfManyFilesOverExisting)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupManyNamedFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TarCzfManyNamedFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The trees go with the run.
struct TCleanUp {
    ~TCleanUp()
    {
        std::error_code Ignored;
        fs::remove_all(Root(), Ignored);
    }
} CleanUp;

} // namespace

BENCHMARK_MAIN();
