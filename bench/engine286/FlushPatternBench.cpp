// What the disk alone charges for the write pattern of a single-row commit, without any database
// work: the pages a commit of the engine writes at 1,000,000 rows (offsets as in such a file:
// the two index arrays 4 MB apart, the row and the bitmap copies elsewhere), replayed with
// pwrite and one fdatasync on a scratch file, beside the append of one log frame that a commit
// of SQLite in WAL mode makes, in the same run and interleaved round by round.
//
//     engine286_flush_pattern_bench [--dir DIR] [--rounds N]
//
// DIR should be on the disk the query benchmark uses. The medians show how far the engine's
// commit can come towards the log append while it writes its pages where its stored format
// keeps them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const long pageSize = 4096;

void writeAt(int fd, long page, int pages)
{
    static std::vector<char> data(std::size_t(16 * pageSize), 'x');
    if (pwrite(fd, data.data(), std::size_t(pages * pageSize), page * pageSize) < 0) {
        std::perror("pwrite");
        std::exit(1);
    }
}

void sync(int fd)
{
    if (fdatasync(fd) != 0) {
        std::perror("fdatasync");
        std::exit(1);
    }
}

int scratchFile(const std::string& path, long pages)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    for (long p = 0; p < pages; p += 16)
        writeAt(fd, p, 16);
    sync(fd);
    return fd;
}

struct Pattern {
    const char* name;
    std::function<void()> commit;
    std::vector<double> micros;
};

} // namespace

int main(int argc, char** argv)
{
    std::string dir = ".";
    int rounds = 400;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
    }
    std::filesystem::create_directories(dir);
    const std::string dbPath = dir + "/flush-pattern.fdb", logPath = dir + "/flush-pattern.wal";
    const int db = scratchFile(dbPath, 40960); // 160 MB
    const int log = scratchFile(logPath, 2048);

    // Page numbers as in the query benchmark's file at 1,000,000 rows.
    const long arrays[2] = {21868, 31116}; // the two object index arrays (1,024 pages each)
    const long rowPage = 35240;            // where the small-object allocator puts new rows
    std::mt19937 rng(20261211);
    int working = 0;
    long refreshed = arrays[1] + 100; // the entry page the previous commit changed
    auto entryPage = [&](long array) { return array + 1 + long(rng() % 1023); };
    long logOffset = 32;

    std::vector<Pattern> patterns = {
        {"log frame append (SQLite WAL)",
         [&] {
             static const std::vector<char> frame(std::size_t(24 + pageSize), 'x');
             if (pwrite(log, frame.data(), 24, logOffset) < 0 ||
                 pwrite(log, frame.data() + 24, std::size_t(pageSize), logOffset + 24) < 0)
                 std::exit(1);
             logOffset += 24 + pageSize;
             if (logOffset > 7 * 1024 * 1024)
                 logOffset = 32;
             sync(log);
         },
         {}},
        {"engine, refresh written after the flush",
         [&] {
             const long w = arrays[working], c = arrays[1 - working];
             working = 1 - working;
             // the previous commit's refresh, written after its flush
             writeAt(db, w, 1);
             writeAt(db, refreshed, 1);
             writeAt(db, 0, 1);
             // this commit: bitmap page copies, the entries of the bitmap pages and of the row, the
             // row, the header with the commit record
             writeAt(db, 69, 2);
             writeAt(db, 88, 2);
             writeAt(db, w, 1);
             writeAt(db, entryPage(w), 1);
             writeAt(db, rowPage, 1);
             writeAt(db, 0, 1);
             sync(db);
             refreshed = entryPage(c);
         },
         {}},
        {"engine, refresh left to the next writer",
         [&] {
             const long w = arrays[working], c = arrays[1 - working];
             working = 1 - working;
             writeAt(db, 69, 2);
             writeAt(db, 88, 2);
             writeAt(db, w, 1);
             writeAt(db, entryPage(w), 1);
             writeAt(db, refreshed, 1);
             writeAt(db, rowPage, 1);
             writeAt(db, 0, 1);
             sync(db);
             refreshed = entryPage(c);
         },
         {}},
        {"least the stored format needs",
         [&] {
             // the row and the copies of the two bitmap pages it changes side by side; the header,
             // the index pages of the bitmap entries, of the row and of the previous commit's row
             const long w = arrays[working], c = arrays[1 - working];
             working = 1 - working;
             writeAt(db, rowPage, 3);
             writeAt(db, w, 1);
             writeAt(db, entryPage(w), 1);
             writeAt(db, refreshed, 1);
             writeAt(db, 0, 1);
             sync(db);
             refreshed = entryPage(c);
         },
         {}},
    };
    for (int r = 0; r < rounds; r++) {
        for (Pattern& p : patterns) {
            auto t0 = Clock::now();
            p.commit();
            p.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    std::printf("%d rounds, medians\n", rounds);
    double anchor = 0;
    for (Pattern& p : patterns) {
        std::nth_element(p.micros.begin(), p.micros.begin() + std::ptrdiff_t(p.micros.size() / 2),
                         p.micros.end());
        const double median = p.micros[p.micros.size() / 2];
        if (anchor == 0)
            anchor = median;
        std::printf("  %-42s %8.1f us  %5.2f x the log append\n", p.name, median, median / anchor);
    }
    close(db);
    close(log);
    std::filesystem::remove(dbPath);
    std::filesystem::remove(logPath);
    return 0;
}
