#pragma once

// A file swapped for something that is no file at the moment the program opens it (through
// FileOpen's test hook): what another process can do between a look at a file and its opening.
// Header only, as TempFolder.h.

#include "platform/rtl/Files.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uitest {

class FileSwapAtOpen {
public:
    enum TKind {
        kFifo,       // a FIFO nobody writes: opening it to read would wait for good
        kFullFifo,   // a FIFO holding the file's own bytes, its writer open
        kDeviceLink, // a link to a device that never ends
    };
    static constexpr TKind Kinds[] = {kFifo, kFullFifo, kDeviceLink};
    static const char* Name(TKind Kind)
    {
        return Kind == kFifo       ? "a FIFO"
               : Kind == kFullFifo ? "a FIFO holding the file"
                                   : "a link to a device";
    }

    // Path is swapped for Kind the first time FileOpen is about to open it, until this ends.
    FileSwapAtOpen(const std::string& Path, TKind Kind) : FPath(Path), FKind(Kind)
    {
        Current() = this;
        FileOpenSwapHook = [](const std::string& Opened) {
            if (Current() && Opened == Current()->FPath && !Current()->FSwapped)
                Current()->Swap();
        };
    }
    ~FileSwapAtOpen()
    {
        FileOpenSwapHook = nullptr;
        Current() = nullptr;
        if (FWriter >= 0)
            ::close(FWriter);
    }
    FileSwapAtOpen(const FileSwapAtOpen&) = delete;
    FileSwapAtOpen& operator=(const FileSwapAtOpen&) = delete;

    bool Swapped() const { return FSwapped; }

private:
    static FileSwapAtOpen*& Current()
    {
        static FileSwapAtOpen* Swap = nullptr;
        return Swap;
    }

    void Swap()
    {
        FSwapped = true;
        std::ifstream In(FPath, std::ios::binary);
        const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), {});
        const std::string New = FPath + ".swapped";
        if (FKind == kDeviceLink) {
            if (::symlink("/dev/zero", New.c_str()) != 0)
                return;
        } else {
            if (::mkfifo(New.c_str(), 0600) != 0)
                return;
            if (FKind == kFullFifo) {
                // Held open for reading and writing, so that neither end waits; the file's bytes
                // fit in the pipe's buffer.
                FWriter = ::open(New.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (FWriter >= 0 && !Bytes.empty())
                    (void)!::write(FWriter, Bytes.data(), Bytes.size());
            }
        }
        ::rename(New.c_str(), FPath.c_str());
    }

    std::string FPath;
    TKind FKind;
    bool FSwapped = false;
    int FWriter = -1;
};

} // namespace uitest
