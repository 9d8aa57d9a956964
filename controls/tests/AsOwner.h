#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace controlstests {

// While it lives, permission checks bind this thread even for the superuser: its file-system
// user becomes the one the tree is given to (without root, permissions bind anyway).
class TAsOwner {
public:
    explicit TAsOwner(const std::filesystem::path& Root)
    {
        if (geteuid() != 0)
            return;
        for (auto& E : std::filesystem::recursive_directory_iterator(Root))
            lchown(E.path().c_str(), Nobody, Nobody);
        lchown(Root.c_str(), Nobody, Nobody);
        setfsgid(Nobody);
        setfsuid(Nobody);
    }
    ~TAsOwner()
    {
        if (geteuid() == 0) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    TAsOwner(const TAsOwner&) = delete;
    TAsOwner& operator=(const TAsOwner&) = delete;

    static constexpr uid_t Nobody = 65534;
};

} // namespace controlstests
