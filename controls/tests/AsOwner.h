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

// While it lives, this thread's permission checks are those of the user Uid (and of the group of
// the same number): from the superuser, its privileges over files go with it, and come back when
// the object ends. Without root nothing changes.
class TAsUser {
public:
    explicit TAsUser(uid_t Uid)
    {
        if (geteuid() != 0)
            return;
        FGid = setfsgid(Uid);
        FUid = setfsuid(Uid);
        FSet = true;
    }
    ~TAsUser()
    {
        if (FSet) {
            setfsuid(FUid);
            setfsgid(FGid);
        }
    }
    TAsUser(const TAsUser&) = delete;
    TAsUser& operator=(const TAsUser&) = delete;

private:
    bool FSet = false;
    int FUid = 0, FGid = 0;
};

} // namespace controlstests
