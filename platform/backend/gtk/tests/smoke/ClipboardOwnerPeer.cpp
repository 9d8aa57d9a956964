// A clipboard owner of the desktop tests that speaks the X selection protocol itself, so that it
// can do what no toolkit does for a program: give the clipboard to another window of its own while
// a paste asks it, or never answer.
//
//   platform_gtk_clipboard_owner_peer MODE OUTFILE
//
// Window A takes the clipboard and offers text ("OLD"); window B, once it has the clipboard,
// offers text and markup ("NEW", "<b>NEW</b>"). OUTFILE gets "ready" once A owns the clipboard,
// then a line per question ("asked TARGET of A|B") and per step taken.
//   handoff : asked for data, A gives the clipboard to B first, then answers "OLD".
//   late    : as handoff, but A's answer comes two seconds later.
//   after   : A offers markup and text; it answers the first question for data, then gives the
//             clipboard to B.
//   recopy  : asked for data, A takes the clipboard again (new contents: "NEW" from now on), then
//             answers "OLD" to the question asked before.
//   silent  : A offers text, markup, RTF and a picture, and answers no question for data.
//   remix   : A offers text and markup; it answers the first question for data ("OLD"), then
//             takes the clipboard again with new contents ("NEW", "<b>NEW</b>") it gives from then.
//   goes    : A answers a question for data ("OLD"), then gives the clipboard up.
//   slow    : A answers each question for data ("OLD") two seconds late.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

Display* D;
Atom Clipboard, Targets, Utf8, Html;
std::string OutFile;

void Say(const std::string& line)
{
    if (FILE* f = std::fopen(OutFile.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void Answer(const XSelectionRequestEvent& r, const Atom* targets, int n, const char* text)
{
    XSelectionEvent ev{};
    ev.type = SelectionNotify;
    ev.requestor = r.requestor;
    ev.selection = r.selection;
    ev.target = r.target;
    ev.time = r.time;
    ev.property = r.property ? r.property : r.target;
    if (r.target == Targets)
        XChangeProperty(D, r.requestor, ev.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), n);
    else if (text) {
        XChangeProperty(D, r.requestor, ev.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
        Say(std::string("answered ") + text);
    } else
        ev.property = None;
    XSendEvent(D, r.requestor, False, 0, reinterpret_cast<XEvent*>(&ev));
    XFlush(D);
}

Time ServerTime(Window w)
{
    XSelectInput(D, w, PropertyChangeMask);
    XChangeProperty(D, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(""), 0);
    XEvent e;
    XWindowEvent(D, w, PropertyChangeMask, &e);
    return e.xproperty.time;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    OutFile = argv[2];
    D = XOpenDisplay(nullptr);
    if (!D)
        return 1;
    Clipboard = XInternAtom(D, "CLIPBOARD", False);
    Targets = XInternAtom(D, "TARGETS", False);
    Utf8 = XInternAtom(D, "UTF8_STRING", False);
    Html = XInternAtom(D, "text/html", False);
    const Window root = DefaultRootWindow(D);
    const Window A = XCreateSimpleWindow(D, root, 0, 0, 10, 10, 0, 0, 0);
    const Window B = XCreateSimpleWindow(D, root, 0, 0, 10, 10, 0, 0, 0);
    XSetSelectionOwner(D, Clipboard, A, ServerTime(A));
    if (XGetSelectionOwner(D, Clipboard) != A)
        return 3;
    Atom offerA[5] = {Targets, Utf8};
    int countA = 2;
    if (mode == "after" || mode == "remix") {
        offerA[1] = Html;
        offerA[2] = Utf8;
        countA = 3;
    } else if (mode == "silent") {
        offerA[2] = Html;
        offerA[3] = XInternAtom(D, "text/rtf", False);
        offerA[4] = XInternAtom(D, "image/png", False);
        countA = 5;
    }
    const Atom offerB[3] = {Targets, Utf8, Html};
    const char* textA = "OLD";
    bool moved = false;
    XSelectionRequestEvent late{};
    bool lateDue = false;
    std::time_t due = 0;
    Say("ready");
    for (;;) {
        while (!XPending(D)) {
            if (lateDue && std::time(nullptr) >= due) {
                Answer(late, offerA, countA, "OLD");
                lateDue = false;
                Say("answered late");
            }
            usleep(20000);
        }
        XEvent e;
        XNextEvent(D, &e);
        if (e.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent r = e.xselectionrequest;
        char* name = XGetAtomName(D, r.target);
        Say(std::string("asked ") + name + " of " + (r.owner == B ? "B" : "A"));
        XFree(name);
        if (r.owner == B) {
            Answer(r, offerB, 3, r.target == Html ? "<b>NEW</b>" : "NEW");
            continue;
        }
        if (r.target == Targets) {
            Answer(r, offerA, countA, nullptr);
            continue;
        }
        if (mode == "silent")
            continue;
        if (mode == "after") {
            Answer(r, offerA, countA, r.target == Html ? "<b>OLD</b>" : textA);
            if (!moved) {
                moved = true;
                XSetSelectionOwner(D, Clipboard, B, CurrentTime);
                XSync(D, False);
                Say("gave the clipboard to B");
            }
            continue;
        }
        if (mode == "slow") {
            late = r;
            lateDue = true;
            due = std::time(nullptr) + 2;
            continue;
        }
        if (mode == "remix") {
            const bool html = r.target == Html;
            Answer(r, offerA, countA, moved ? (html ? "<b>NEW</b>" : "NEW") : (html ? "<b>OLD</b>" : "OLD"));
            if (!moved) {
                moved = true;
                XSetSelectionOwner(D, Clipboard, A, CurrentTime);
                XSync(D, False);
                Say("took the clipboard again");
            }
            continue;
        }
        if (mode == "goes") {
            Answer(r, offerA, countA, "OLD");
            XSetSelectionOwner(D, Clipboard, None, CurrentTime);
            XSync(D, False);
            Say("gave the clipboard up");
            continue;
        }
        if (mode == "recopy") {
            if (!moved) {
                moved = true;
                XSetSelectionOwner(D, Clipboard, A, CurrentTime);
                XSync(D, False);
                Say("took the clipboard again");
                Answer(r, offerA, countA, textA);
                textA = "NEW";
            } else {
                Answer(r, offerA, countA, textA);
            }
            continue;
        }
        if (!moved) {
            moved = true;
            XSetSelectionOwner(D, Clipboard, B, CurrentTime);
            XSync(D, False);
            Say("gave the clipboard to B");
        }
        if (mode == "late") {
            late = r;
            lateDue = true;
            due = std::time(nullptr) + 2;
            continue;
        }
        Answer(r, offerA, countA, "OLD");
    }
}
