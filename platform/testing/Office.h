#pragma once

// Conversions by LibreOffice for the tests that read back what the libraries write. Starting an
// office costs seconds of processor time, so a test process starts one, at its first conversion,
// and keeps it to its end: a python UNO client (Debian's /usr/bin/python3 with python3-uno) owns
// the headless office and converts one request per line it reads from this process.
//
// The client ends the office when its input closes: when this process ends, however it ends
// (the kernel closes the socket), and its parent's death sends it SIGTERM as well.
//
// Header only, like Commands.h.

#include "platform/testing/TempFolder.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace uitest {

namespace officedetail {

// The client: started with its scratch folder; each line it reads is "filter\toutdir\tfile..."
// (absolute paths), each line it answers "ok" when every file was converted, "failed" otherwise.
// It exits (ending the office) when the office no longer answers, so that the caller starts a
// new one.
inline const char* const Client = R"PY(
import os, signal, subprocess, sys, time, uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

signal.signal(signal.SIGTERM, lambda *a: sys.exit(1))
work = sys.argv[1]
pipe = "drawmere-office-%d" % os.getpid()
office = subprocess.Popen(
    ["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(work, "profile")),
     "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
     "--accept=pipe,name=%s;urp;" % pipe],
    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
    start_new_session=True)

def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p

def connect():
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    while office.poll() is None:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            time.sleep(0.1)
    sys.exit("the office ended before it listened")

def values(props):
    return {p.Name: p.Value for p in props}

def export_filter(doc, ext):
    # What --convert-to picks for a bare extension: an export filter of the document's module
    # whose type has that extension, the module's preferred one first.
    module = modules.identify(doc)
    found = []
    for props in filters.createSubSetEnumerationByQuery(
            "getSortedFilterList():module=%s:iflags=2" % module):
        f = values(props)
        if ext in values(types.getByName(f["Type"])).get("Extensions", ()):
            found.append((0 if f.get("Flags", 0) & 0x10000000 else 1, f["Name"]))
    if not found:
        raise ValueError("no %s export filter for %s" % (ext, module))
    return min(found, key=lambda f: f[0])[1]

def convert(path, target, outdir):
    ext, _, rest = target.partition(":")
    name, _, options = rest.partition(":")
    try:
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                           (prop("Hidden", True),))
    except Exception:
        doc = None
    if doc is None:
        alive()
        return False
    try:
        args = [prop("FilterName", name or export_filter(doc, ext)), prop("Overwrite", True)]
        if options:
            args.append(prop("FilterOptions", options))
        stem = os.path.splitext(os.path.basename(path))[0]
        doc.storeToURL(uno.systemPathToFileUrl(os.path.join(outdir, stem + "." + ext)), tuple(args))
        return True
    except Exception:
        alive()
        return False
    finally:
        try:
            doc.close(True)
        except Exception:
            pass

def alive():
    try:
        desktop.getComponents()
    except Exception:
        sys.exit("the office no longer answers")

desktop = None
try:
    ctx = connect()
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    modules = smgr.createInstanceWithContext("com.sun.star.frame.ModuleManager", ctx)
    filters = smgr.createInstanceWithContext("com.sun.star.document.FilterFactory", ctx)
    types = smgr.createInstanceWithContext("com.sun.star.document.TypeDetection", ctx)
    while True:
        line = sys.stdin.buffer.readline()
        if not line:
            break
        fields = [os.fsdecode(f) for f in line.rstrip(b"\n").split(b"\t")]
        done = [convert(f, fields[0], fields[1]) for f in fields[2:]]
        sys.stdout.write("ok\n" if len(fields) > 2 and all(done) else "failed\n")
        sys.stdout.flush()
finally:
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        office.wait(timeout=120)
    except subprocess.TimeoutExpired:
        os.killpg(office.pid, signal.SIGKILL)
        office.wait()
)PY";

// One client and its office, started when first needed.
class TOffice {
public:
    TOffice() = default;
    TOffice(const TOffice&) = delete;
    TOffice& operator=(const TOffice&) = delete;
    ~TOffice() { Stop(); }

    // Sends one request; a client that died (its office gone) is started again once.
    bool Convert(const std::string& Request)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        for (int Attempt = 0; Attempt < 2; ++Attempt) {
            if (Pid < 0 && !Start())
                continue;
            std::string Reply;
            if (Send(Request) && ReadLine(Reply))
                return Reply == "ok";
            Stop();
        }
        return false;
    }

private:
    bool Start()
    {
        Work = std::make_unique<TempFolder>("office");
        const std::string Script = Work->File("client.py");
        std::ofstream(Script) << Client;
        const std::string Folder = Work->Path().string();
        int Fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Fds) != 0)
            return false;
        const pid_t Parent = ::getpid();
        const char* Argv[] = {"/usr/bin/python3", Script.c_str(), Folder.c_str(), nullptr};
        Pid = ::fork();
        if (Pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != Parent)
                ::_exit(1);
            ::dup2(Fds[1], 0);
            ::dup2(Fds[1], 1);
            ::execv(Argv[0], const_cast<char* const*>(Argv));
            ::_exit(127);
        }
        ::close(Fds[1]);
        if (Pid < 0) {
            ::close(Fds[0]);
            return false;
        }
        Socket = Fds[0];
        return true;
    }

    // Closing the socket ends the client, which ends its office before it exits.
    void Stop()
    {
        if (Socket >= 0)
            ::close(Socket);
        Socket = -1;
        if (Pid > 0)
            while (::waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        Pid = -1;
        Pending.clear();
        Work.reset();
    }

    bool Send(const std::string& Text)
    {
        for (size_t Done = 0; Done < Text.size();) {
            const ssize_t N = ::send(Socket, Text.data() + Done, Text.size() - Done, MSG_NOSIGNAL);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0)
                return false;
            Done += static_cast<size_t>(N);
        }
        return true;
    }

    bool ReadLine(std::string& Line)
    {
        for (;;) {
            const size_t End = Pending.find('\n');
            if (End != std::string::npos) {
                Line = Pending.substr(0, End);
                Pending.erase(0, End + 1);
                return true;
            }
            char Buf[256];
            const ssize_t N = ::read(Socket, Buf, sizeof Buf);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0)
                return false;
            Pending.append(Buf, static_cast<size_t>(N));
        }
    }

    std::mutex Mutex;
    std::unique_ptr<TempFolder> Work;
    pid_t Pid = -1;
    int Socket = -1;
    std::string Pending;
};

inline TOffice& Office()
{
    static TOffice Instance;
    return Instance;
}

} // namespace officedetail

// Converts each of Files (absolute paths) with the process's office as `soffice --convert-to
// Filter --outdir OutDir` would: Filter is an extension ("fods", "html"), or an extension, a
// filter's name and its options ("csv:Text - txt - csv (StarCalc):44,34,76"); each file's output
// is its stem with that extension, in OutDir. True when the office converted every file.
inline bool OfficeConvert(const std::vector<std::string>& Files, const std::string& Filter,
                          const std::string& OutDir)
{
    std::vector<std::string> Fields = {Filter, OutDir};
    Fields.insert(Fields.end(), Files.begin(), Files.end());
    std::string Request;
    for (const std::string& Field : Fields) {
        if (Field.find_first_of("\t\n") != std::string::npos)
            return false; // not one field of a request
        Request += Field + (&Field == &Fields.back() ? "\n" : "\t");
    }
    return !Files.empty() && officedetail::Office().Convert(Request);
}

} // namespace uitest
