#pragma once

// A FIFO made at a name, held open for reading and writing here (so that another reader's open
// never waits for a writer) and watched: every open of it by anyone else is counted. Header
// only, as TempFolder.h.

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uitest {

class WatchedFifo {
public:
    // Makes the FIFO at Path; a failure is the test's (Ready() then says false).
    explicit WatchedFifo(const std::string& Path)
    {
        EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0) << "cannot make the FIFO " << Path;
        FHeld = ::open(Path.c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(FHeld, 0) << "cannot hold the FIFO open";
        FWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(FWatch, 0);
        FReady = FHeld >= 0 && FWatch >= 0 && ::inotify_add_watch(FWatch, Path.c_str(), IN_OPEN) >= 0;
    }
    ~WatchedFifo()
    {
        if (FWatch >= 0)
            ::close(FWatch);
        if (FHeld >= 0)
            ::close(FHeld);
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool Ready() const { return FReady; }

    // How many times the FIFO was opened since it was made or since the last call.
    int Openings() const
    {
        int Opened = 0;
        alignas(inotify_event) char Events[4096];
        for (ssize_t N; (N = ::read(FWatch, Events, sizeof Events)) > 0;)
            for (ssize_t At = 0; At < N;) {
                const auto* E = reinterpret_cast<const inotify_event*>(Events + At);
                Opened += (E->mask & IN_OPEN) != 0;
                At += ssize_t(sizeof(inotify_event) + E->len);
            }
        return Opened;
    }

private:
    int FHeld = -1;
    int FWatch = -1;
    bool FReady = false;
};

} // namespace uitest
