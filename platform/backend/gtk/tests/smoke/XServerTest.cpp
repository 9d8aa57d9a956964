// The virtual X server every desktop test runs on (tests/smoke/under-xvfb): a program that is
// still setting up its connection when the server's last client leaves gets its display. A
// server that reset then would close that connection, and the program, finding no display,
// would run headless.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The number of the display DISPLAY names (":7" or ":7.0"); -1 when it names none on this host.
int DisplayNumber()
{
    const char* D = std::getenv("DISPLAY");
    if (!D || D[0] != ':')
        return -1;
    char* End = nullptr;
    const long N = std::strtol(D + 1, &End, 10);
    return End == D + 1 ? -1 : int(N);
}

// A connection to the display's local socket on which nothing has been sent yet: the server has
// taken it, the client's half of the set-up is still to come. -1 when none could be made.
int UnsetConnection(int Number)
{
    const std::string Path = "/tmp/.X11-unix/X" + std::to_string(Number);
    for (const bool Abstract : {true, false}) {
        const int S = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (S < 0)
            return -1;
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        // The abstract name has a nul byte before the path.
        std::memcpy(A.sun_path + (Abstract ? 1 : 0), Path.data(), Path.size());
        const socklen_t Length =
            socklen_t(offsetof(sockaddr_un, sun_path) + Path.size() + (Abstract ? 1 : 0));
        if (::connect(S, reinterpret_cast<sockaddr*>(&A), Length) == 0)
            return S;
        ::close(S);
    }
    return -1;
}

// The cookie xauth holds for the display, as bytes; empty when it holds none.
std::vector<std::uint8_t> Cookie(int Number)
{
    // "host/unix:7  MIT-MAGIC-COOKIE-1  0123abcd..."
    std::string Line;
    if (FILE* P = ::popen(("xauth list :" + std::to_string(Number) + " 2>/dev/null").c_str(), "r")) {
        char Buf[512];
        while (std::fgets(Buf, sizeof Buf, P))
            Line += Buf;
        ::pclose(P);
    }
    const size_t Name = Line.find("MIT-MAGIC-COOKIE-1");
    std::vector<std::uint8_t> Bytes;
    if (Name == std::string::npos)
        return Bytes;
    const std::string Hex = Line.substr(Line.find_first_not_of(' ', Name + 18));
    for (size_t I = 0; I + 1 < Hex.size() && std::isxdigit(Hex[I]) && std::isxdigit(Hex[I + 1]); I += 2)
        Bytes.push_back(std::uint8_t(std::stoi(Hex.substr(I, 2), nullptr, 16)));
    return Bytes;
}

void Pad(std::vector<std::uint8_t>& B)
{
    while (B.size() % 4)
        B.push_back(0);
}

// Sends the client's half of the set-up on the connection and reads the first byte of the
// server's answer: 1 for a connection set up, 0 or 2 for one refused, -1 when the server closed
// the connection instead.
int SendSetUp(int S, const std::vector<std::uint8_t>& Cookie)
{
    const std::string Protocol = Cookie.empty() ? "" : "MIT-MAGIC-COOKIE-1";
    // Byte order 'l' (least significant first), protocol 11.0, the lengths of the
    // authorization's name and data, then both, each padded to four bytes.
    std::vector<std::uint8_t> B = {'l', 0, 11, 0, 0, 0};
    for (const size_t N : {Protocol.size(), Cookie.size()}) {
        B.push_back(std::uint8_t(N));
        B.push_back(std::uint8_t(N >> 8));
    }
    B.insert(B.end(), {0, 0});
    B.insert(B.end(), Protocol.begin(), Protocol.end());
    Pad(B);
    B.insert(B.end(), Cookie.begin(), Cookie.end());
    Pad(B);
    if (::send(S, B.data(), B.size(), MSG_NOSIGNAL) != ssize_t(B.size()))
        return -1;
    std::uint8_t Answer = 0;
    ssize_t N;
    while ((N = ::recv(S, &Answer, 1, 0)) < 0 && errno == EINTR) {
    }
    return N == 1 ? Answer : -1;
}

} // namespace

// A connection the server has taken but whose set-up has not come yet, while the only other
// client connects and leaves, and another one then connects (which the server serves after it
// has seen the first one go): the set-up that comes last is answered, not cut off.
TEST(XServer, ConnectionBeingSetUpOutlivesTheLastClientLeaving)
{
    const int Number = DisplayNumber();
    ASSERT_GE(Number, 0) << "DISPLAY names no local display";
    const std::vector<std::uint8_t> Key = Cookie(Number);
    const int Pending = UnsetConnection(Number);
    ASSERT_GE(Pending, 0) << std::strerror(errno);

    Display* Passing = XOpenDisplay(nullptr);
    ASSERT_NE(Passing, nullptr);
    XCloseDisplay(Passing);
    // Its set-up done, the server has read whatever came before on the other connections.
    Display* Next = XOpenDisplay(nullptr);
    EXPECT_NE(Next, nullptr) << "a client connecting after the last one left was refused";
    if (Next)
        XCloseDisplay(Next);

    EXPECT_EQ(SendSetUp(Pending, Key), 1) << "the server closed a connection that was being set up";
    ::close(Pending);
}
