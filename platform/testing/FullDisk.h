#pragma once

// A disk that takes only part of what is written: files limited in size for this process, so
// that a write past the limit fails as it does on a full disk or past a quota. Header only, as
// TempFolder.h.

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace uitest {

// Runs Save with files limited to Bytes for this process (a write past it fails as on a full
// disk, the signal such a write raises ignored meanwhile); whether Save threw.
inline bool ThrowsWhenLimited(rlim_t Bytes, const std::function<void()>& Save)
{
    const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Old{};
    ::getrlimit(RLIMIT_FSIZE, &Old);
    rlimit Limited = Old;
    Limited.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &Limited);
    bool Threw = false;
    try {
        Save();
    } catch (...) {
        Threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldSignal);
    return Threw;
}

} // namespace uitest
