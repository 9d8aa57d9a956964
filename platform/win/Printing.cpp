// Printers (CUPS queues and file printers), device modes, capabilities, printer DCs and jobs.

#include "platform/win/Printing.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/win/Backend.h"
#include "platform/win/GdiInternal.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cups/cups.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// ---- Paper table -------------------------------------------------------------------------

const std::vector<PrinterPaper>& Table()
{
    // Rows are a DMPAPER code, a display name, the IPP media name and the width and length in
    // tenths of a millimetre: 2100 x 2970 is 210 x 297 mm. The vector is built once and never
    // changed, so pointers into it from PaperByText and FindPaper stay valid. Tabloid and Ledger
    // share one media name with the sizes swapped, and a lookup that walks the table in order
    // meets Tabloid first.
    static const std::vector<PrinterPaper> table = {
        {DMPAPER_LETTER, "Letter", "na_letter_8.5x11in", 2159, 2794},
        {DMPAPER_TABLOID, "Tabloid", "na_ledger_11x17in", 2794, 4318},
        {DMPAPER_LEDGER, "Ledger", "na_ledger_11x17in", 4318, 2794},
        {DMPAPER_LEGAL, "Legal", "na_legal_8.5x14in", 2159, 3556},
        {DMPAPER_EXECUTIVE, "Executive", "na_executive_7.25x10.5in", 1842, 2667},
        {DMPAPER_A3, "A3", "iso_a3_297x420mm", 2970, 4200},
        {DMPAPER_A4, "A4", "iso_a4_210x297mm", 2100, 2970},
        {DMPAPER_A5, "A5", "iso_a5_148x210mm", 1480, 2100},
        {DMPAPER_B4, "B4 (JIS)", "jis_b4_257x364mm", 2570, 3640},
        {DMPAPER_B5, "B5 (JIS)", "jis_b5_182x257mm", 1820, 2570},
        {DMPAPER_ENV_9, "Envelope #9", "na_number-9_3.875x8.875in", 984, 2254},
        {DMPAPER_ENV_10, "Envelope #10", "na_number-10_4.125x9.5in", 1048, 2413},
        {DMPAPER_ENV_11, "Envelope #11", "na_number-11_4.5x10.375in", 1143, 2635},
        {DMPAPER_ENV_12, "Envelope #12", "na_number-12_4.75x11in", 1207, 2794},
        {DMPAPER_ENV_14, "Envelope #14", "na_number-14_5x11.5in", 1270, 2921},
        {DMPAPER_ENV_C5, "Envelope C5", "iso_c5_162x229mm", 1620, 2290},
        {DMPAPER_A6, "A6", "iso_a6_105x148mm", 1050, 1480},
    };
    return table;
}

std::string Trim(const std::string& s)
{
    // An all-blank string yields empty; "  a b \n" yields "a b".
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string Lower(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 out of tolower's undefined negative range.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> SplitList(const std::string& s)
{
    // Blank items are dropped, so "A4, ,Letter" gives {"A4", "Letter"} and an empty string gives
    // an empty list.
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        if (auto t = Trim(item); !t.empty())
            out.push_back(t);
    return out;
}

// A paper of the table by DMPAPER code or by name (any case).
const PrinterPaper* PaperByText(const std::string& text)
{
    // A text counts as a code only when strtol consumes all of it, so "12abc" is matched by name
    // alone. Names are compared case-blind, so "a4" finds A4. An empty text matches nothing.
    char* end = nullptr;
    long code = std::strtol(text.c_str(), &end, 10);
    for (const auto& p : Table())
        if ((end && *end == '\0' && !text.empty() && p.Code == code) || Lower(p.Name) == Lower(text))
            return &p;
    return nullptr;
}

// Tenths of a millimetre to device pixels.
int ToPixels(int tenths, int dpi)
{
    // There are 254 tenths of a millimetre to the inch. For example, 2100 tenths at 300 dpi is
    // 2100 * 300 / 254 = 2480.3, rounded to 2480 pixels.
    return int(std::lround(double(tenths) * dpi / 254.0));
}

// ---- Configuration -------------------------------------------------------------------------

struct Configuration {
    // Explicit is set by ConfigurePrinters. While it is set, Load takes FileText and UseCups as
    // given and reads neither the environment nor the printer file.
    bool Explicit = false;
    std::string FileText;
    bool UseCups = true;
};

Configuration& Config()
{
    static Configuration c;
    return c;
}

// A cache of the printer list. It is filled by Load on first use and marked stale by
// ReloadPrinters. A reload replaces the vector's contents, so pointers returned by FindPrinter do
// not outlive it; MakePrinterDC copies the description for that reason.
struct PrinterList {
    bool Loaded = false;
    std::vector<PrinterDescription> Printers;
    std::string Default;
};

PrinterList& List()
{
    static PrinterList l;
    return l;
}

// File printers and explicit CUPS queues described by the printer file.
std::vector<PrinterDescription> ParsePrinterFile(const std::string& text, std::string& defaultName)
{
    // This is a two-pass parse. The first pass collects section names into out and each section's
    // keys into the parallel keys vector, with index i pairing them. The second pass turns each
    // section into a description and drops sections that cannot print.
    std::vector<PrinterDescription> out;
    std::vector<std::map<std::string, std::string>> keys;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        // A whole line starting with ';' or '#' is a comment.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // A header such as "[Office PDF]" opens a section named "Office PDF"; the name is trimmed
        // inside the brackets.
        if (line.front() == '[' && line.back() == ']') {
            PrinterDescription p;
            p.Name = Trim(line.substr(1, line.size() - 2));
            out.push_back(p);
            keys.emplace_back();
            continue;
        }
        // Key lines that come before the first section header belong to no printer and are
        // ignored.
        if (out.empty())
            continue;
        // A comment may follow a value after white space.
        for (size_t i = 1; i < line.size(); ++i)
            if (line[i] == ';' && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
                // For example, "folder = /srv/out ; shared" becomes "folder = /srv/out". A ';'
                // with no blank before it stays part of the value.
                line = Trim(line.substr(0, i));
                break;
            }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Keys are lower-cased and values keep their case. A key repeated in a section keeps its
        // last value.
        keys.back()[Lower(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
    }
    std::vector<PrinterDescription> printers;
    for (size_t i = 0; i < out.size(); ++i) {
        PrinterDescription p = out[i];
        auto& k = keys[i];
        auto get = [&](const char* key) -> std::string {
            auto it = k.find(key);
            return it == k.end() ? std::string() : it->second;
        };
        // A header with nothing between the brackets gives an empty name, and that section is
        // skipped.
        if (p.Name.empty())
            continue;
        std::string queue = get("queue");
        p.Folder = get("folder");
        // A queue wins over a folder. A section with both becomes a CUPS printer whose Folder is
        // set but which is not a file printer.
        if (!queue.empty()) {
            p.Driver = "CUPS";
            p.Port = queue;
        } else if (!p.Folder.empty()) {
            p.IsFilePrinter = true;
            p.Driver = "File printer";
            p.Port = p.Folder;
        } else {
            continue; // neither a folder nor a queue: nowhere to print
        }
        if (auto res = get("resolution"); !res.empty()) {
            int x = 0, y = 0;
            // "600x300" fills both numbers. "600" makes the first scan return 1, so the second
            // scan reads x alone and y then copies x. A value outside 36 to 9600 on either axis is
            // dropped, and the description keeps its own resolution.
            if (std::sscanf(res.c_str(), "%dx%d", &x, &y) == 2 || std::sscanf(res.c_str(), "%d", &x) == 1) {
                if (y <= 0)
                    y = x;
                if (x >= 36 && x <= 9600 && y >= 36 && y <= 9600) {
                    p.DpiX = x;
                    p.DpiY = y;
                }
            }
        }
        if (auto papers = get("papers"); !papers.empty()) {
            // Papers are named by DMPAPER code or by table name. Unknown entries vanish without
            // notice, and when none is recognised the printer gets the whole table.
            for (const auto& name : SplitList(papers))
                if (const PrinterPaper* paper = PaperByText(name))
                    p.Papers.push_back(*paper);
        }
        if (p.Papers.empty())
            p.Papers = Table();
        bool hasA4 = std::any_of(p.Papers.begin(), p.Papers.end(),
                                 [](const PrinterPaper& q) { return q.Code == DMPAPER_A4; });
        // A4 is the default paper whenever it is listed. A "paper" key is looked up in the whole
        // table, not only among the listed papers, and it overrides the default only when it is
        // found there.
        p.DefaultPaper = hasA4 ? SHORT(DMPAPER_A4) : p.Papers.front().Code;
        if (const PrinterPaper* paper = PaperByText(get("paper")))
            p.DefaultPaper = paper->Code;
        // The gutters of an A4 sheet at 300 dpi: 65, 50, 58 and 50 pixels.
        p.MarginLeft = 55;
        p.MarginTop = 42;
        p.MarginRight = 49;
        p.MarginBottom = 42;
        // "margins" takes four millimetre values: left, top, right and bottom. Each must lie in
        // [0, 100); text that is not a number reads as 0. "5, 4.2, 5, 4.2" becomes 50, 42, 50 and
        // 42 tenths. Any bad value, or a count other than four, keeps the built-in gutters.
        if (auto margins = get("margins"); !margins.empty()) {
            auto m = SplitList(margins);
            if (m.size() == 4) {
                int v[4];
                bool ok = true;
                for (int j = 0; j < 4; ++j) {
                    double mm = std::strtod(m[size_t(j)].c_str(), nullptr);
                    ok = ok && mm >= 0 && mm < 100;
                    v[j] = int(std::lround(mm * 10));
                }
                if (ok) {
                    p.MarginLeft = v[0];
                    p.MarginTop = v[1];
                    p.MarginRight = v[2];
                    p.MarginBottom = v[3];
                }
            }
        }
        // Bins keep their names as written. "automatic"/"auto" and "manual" get the fixed codes;
        // every other bin is numbered upward from DMBIN_USER in list order. So "Automatic, Tray A,
        // Tray B" gives AUTO, USER and USER+1, with sources "auto", "tray a" and "tray b".
        auto bins = SplitList(get("bins"));
        if (bins.empty())
            bins.push_back("Automatic");
        SHORT nextBin = DMBIN_USER;
        for (const auto& b : bins) {
            std::string l = Lower(b);
            SHORT code = nextBin;
            if (l == "automatic" || l == "auto")
                code = DMBIN_AUTO;
            else if (l == "manual")
                code = DMBIN_MANUAL;
            else
                ++nextBin;
            p.Bins.push_back({code, b, l == "automatic" ? "auto" : l});
        }
        // The first listed bin is the default; the list is never empty because "Automatic" is
        // added when no bins are given.
        p.DefaultBin = p.Bins.front().Code;
        // Colour is on unless the key says exactly "0", while duplex is on only for exactly "1".
        // Only the first section marked default=1 becomes the default printer.
        p.Color = get("color") != "0";
        p.Duplex = get("duplex") == "1";
        p.PostScriptOnly = Lower(get("format")) == "postscript";
        if (get("default") == "1" && defaultName.empty())
            defaultName = p.Name;
        printers.push_back(std::move(p));
    }
    return printers;
}

// Maps IPP media-source keywords to DMBIN codes. Any other keyword takes next and advances it, so
// a printer's unknown trays get distinct codes in the order CUPS lists them.
SHORT BinCode(const std::string& source, SHORT& next)
{
    if (source == "auto")
        return DMBIN_AUTO;
    if (source == "manual")
        return DMBIN_MANUAL;
    if (source == "main" || source == "top" || source == "tray-1")
        return DMBIN_UPPER;
    if (source == "bottom" || source == "tray-2")
        return DMBIN_LOWER;
    return next++;
}

bool AttributeHas(ipp_attribute_t* attr, const char* value)
{
    // A missing attribute counts as not having the value, which lets callers pass a lookup's
    // result straight in.
    if (!attr)
        return false;
    for (int i = 0; i < ippGetCount(attr); ++i)
        if (const char* s = ippGetString(attr, i, nullptr); s && std::strcmp(s, value) == 0)
            return true;
    return false;
}

// What CUPS tells of one destination: papers with margins, bins, resolution, colour, sides.
PrinterDescription DescribeCupsDest(cups_dest_t* dest)
{
    PrinterDescription p;
    // An instance is shown as "queue/instance", while Port keeps the bare queue name that
    // CupsSubmit prints to.
    p.Name = dest->instance ? std::string(dest->name) + "/" + dest->instance : dest->name;
    p.Driver = "CUPS";
    p.Port = dest->name;
    p.MarginLeft = p.MarginRight = 42;
    p.MarginTop = p.MarginBottom = 42;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    // Without destination info, the printer gets the whole table and a single automatic bin.
    // DefaultPaper and DefaultBin are then not set here.
    if (!info) {
        p.Papers = Table();
        p.Bins.push_back({DMBIN_AUTO, "Automatic", "auto"});
        return p;
    }
    // Codes for papers the table lacks start just above DMPAPER_USER. They never equal it, and
    // GeometryOf keeps DMPAPER_USER for sizes given by width and length.
    SHORT nextPaper = DMPAPER_USER + 1;
    int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0);
    // Sizes with margins first: a borderless variant is listed only for a size that has no other.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            cups_size_t size{};
            if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
                continue;
            bool borderless = std::strstr(size.media, "borderless") != nullptr ||
                              (size.left == 0 && size.right == 0 && size.top == 0 && size.bottom == 0);
            if (borderless != (pass == 1))
                continue;
            PrinterPaper paper;
            paper.MediaName = size.media;
            // CUPS gives sizes in hundredths of a millimetre, so A4's 21000 x 29700 becomes 2100 x
            // 2970 tenths.
            paper.Width = size.width / 10;
            paper.Length = size.length / 10;
            // A CUPS size takes a table paper's code and name when its media name is the same or
            // both sides are within 0.2 mm of it. The first such row wins.
            for (const auto& t : Table())
                if (t.MediaName == paper.MediaName ||
                    (std::abs(t.Width - paper.Width) <= 2 && std::abs(t.Length - paper.Length) <= 2)) {
                    paper.Code = t.Code;
                    paper.Name = t.Name;
                    break;
                }
            if (paper.Code == 0) {
                // "na_monarch_3.875x7.5in" is listed as "monarch 3.875x7.5in".
                std::string name = paper.MediaName;
                if (size_t u = name.find('_'); u != std::string::npos && u + 1 < name.size())
                    name.erase(0, u + 1);
                std::replace(name.begin(), name.end(), '_', ' ');
                bool known = std::any_of(p.Papers.begin(), p.Papers.end(),
                                         [&](const PrinterPaper& q) { return q.Name == name; });
                if (known)
                    continue;
                paper.Code = nextPaper++;
                paper.Name = name;
            }
            // Two CUPS sizes that both land on one table code, such as two names for A4, leave
            // only the first in the list.
            bool seen = std::any_of(p.Papers.begin(), p.Papers.end(),
                                    [&](const PrinterPaper& q) { return q.Code == paper.Code; });
            if (!seen)
                p.Papers.push_back(paper);
        }
    if (p.Papers.empty())
        p.Papers = Table();
    cups_size_t def{};
    // The default medium's margins replace the 42-tenth defaults, converted from hundredths to
    // tenths. If the default medium was not kept in the list, DefaultPaper is not set by this
    // loop.
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &def)) {
        for (const auto& paper : p.Papers)
            if (paper.MediaName == def.media)
                p.DefaultPaper = paper.Code;
        p.MarginLeft = def.left / 10;
        p.MarginTop = def.top / 10;
        p.MarginRight = def.right / 10;
        p.MarginBottom = def.bottom / 10;
    } else {
        p.DefaultPaper = p.Papers.front().Code;
    }
    if (ipp_attribute_t* res = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        // Dots per centimetre are turned into dots per inch: 118 × 2.54 = 299.7, so 300. Values
        // outside 36 to 9600 keep the description's own resolution.
        int x = ippGetResolution(res, 0, &y, &units);
        if (units == IPP_RES_PER_CM) {
            x = int(std::lround(x * 2.54));
            y = int(std::lround(y * 2.54));
        }
        if (x >= 36 && y >= 36 && x <= 9600 && y <= 9600) {
            p.DpiX = x;
            p.DpiY = y;
        }
    }
    SHORT nextBin = DMBIN_USER;
    // Each supported media-source keyword becomes a bin whose name and source are the keyword
    // itself. The codes come from BinCode.
    if (ipp_attribute_t* src = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media-source"))
        for (int i = 0; i < ippGetCount(src); ++i)
            if (const char* s = ippGetString(src, i, nullptr))
                p.Bins.push_back({BinCode(s, nextBin), s, s});
    if (p.Bins.empty())
        p.Bins.push_back({DMBIN_AUTO, "Automatic", "auto"});
    p.DefaultBin = p.Bins.front().Code;
    // Colour and duplex are claimed only when CUPS lists "color" and long-edge two-sided printing
    // among the supported values.
    p.Color = AttributeHas(cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "print-color-mode"), "color");
    p.Duplex =
        AttributeHas(cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "sides"), "two-sided-long-edge");
    ipp_attribute_t* formats = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "document-format");
    // A printer is treated as PostScript-only when it states its formats, lists PostScript, and
    // lists neither PDF nor raw data. When it states no formats at all, the job is written as PDF.
    p.PostScriptOnly = formats && !AttributeHas(formats, "application/pdf") &&
                       !AttributeHas(formats, "application/octet-stream") &&
                       AttributeHas(formats, "application/postscript");
    cupsFreeDestInfo(info);
    return p;
}

void LoadCupsPrinters(std::vector<PrinterDescription>& printers, std::string& defaultName)
{
    // This drops any server chosen earlier, so each load follows the current environment and
    // client configuration.
    cupsSetServer(nullptr); // the environment's server, read afresh
    cups_dest_t* dests = nullptr;
    // The descriptions copy everything they need into std::string, so the destination array can be
    // freed once the loop ends.
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        PrinterDescription p = DescribeCupsDest(&dests[i]);
        // File printers are parsed first, so a default chosen in the printer file outranks the
        // CUPS default.
        if (dests[i].is_default && defaultName.empty())
            defaultName = p.Name;
        printers.push_back(std::move(p));
    }
    cupsFreeDests(n, dests);
}

// The text of the printer file; empty when it is missing or is not a regular file (a FIFO or a
// device there would keep the reader waiting for good, or feed it whatever a writer sends).
std::string ReadFile(const std::string& path)
{
    // Looked at before it is opened, and opened without waiting and looked at again, as it may
    // have been swapped meanwhile.
    struct stat st {};
    // A path that does not exist or is not a regular file gives empty text. The caller then
    // proceeds as if there were no printer file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    std::string text;
    char buf[65536];
    // Reads until read returns 0 at end of file, in 64 KiB blocks. An interrupted read is retried,
    // and any other read error discards the whole text rather than keeping part of it.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            text.clear();
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

void Load()
{
    // Cleared first so that a failed or empty load leaves no printers from the previous list
    // behind.
    PrinterList& l = List();
    l.Printers.clear();
    l.Default.clear();
    std::string text;
    bool cups = true;
    if (Config().Explicit) {
        text = Config().FileText;
        cups = Config().UseCups;
    } else {
        std::string file;
        if (const char* env = std::getenv("DRAWMERE_PRINTERS"); env && *env) {
            file = env;
        } else {
            const char* xdg = std::getenv("XDG_CONFIG_HOME");
            const char* home = std::getenv("HOME");
            std::string dir = xdg && *xdg ? xdg : (home ? std::string(home) + "/.config" : "");
            if (!dir.empty())
                file = dir + "/drawmere/printers.ini";
        }
        if (!file.empty())
            text = ReadFile(file);
        const char* useCups = std::getenv("DRAWMERE_CUPS");
        // Only the exact value "0" turns CUPS off. An unset variable or any other value keeps it
        // on.
        cups = !(useCups && std::strcmp(useCups, "0") == 0);
    }
    // File printers come before CUPS queues and names are not merged. FindPrinter returns the
    // first match, so a file section shadows a CUPS queue of the same name.
    l.Printers = ParsePrinterFile(text, l.Default);
    if (cups)
        LoadCupsPrinters(l.Printers, l.Default);
    // With no default from either source, the first printer listed becomes the default. The
    // default stays empty only when there are no printers.
    if (l.Default.empty() && !l.Printers.empty())
        l.Default = l.Printers.front().Name;
    l.Loaded = true;
}

// ---- Printer DCs ---------------------------------------------------------------------------

struct PageGeometry {
    // All values are printer pixels. Off is the printable area's corner measured from the sheet's
    // corner; HorzRes and VertRes are the printable area's size.
    int DpiX = 300, DpiY = 300;
    int PhysW = 0, PhysH = 0; // pixels
    int OffX = 0, OffY = 0;
    int HorzRes = 0, VertRes = 0;
    SHORT Orientation = DMORIENT_PORTRAIT;
    SHORT Paper = DMPAPER_A4;
};

// Per-context state, kept in PrinterDCs under the HDC. Printer is a copy, so reloading the list
// cannot change an open context. Dm is the merged device mode from which Geometry is derived, and
// Information marks a context that may be queried but never start a job.
struct PrinterDC {
    PrinterDescription Printer;
    DEVMODEA Dm{};
    bool Information = false;
    PageGeometry Geometry;
    // The job.
    bool InDoc = false, InPage = false;
    // Out receives the encoded document through WriteOut. WriteErrno keeps the errno of a failed
    // write so that later steps can report the system's reason.
    std::FILE* Out = nullptr;
    int WriteErrno = 0;
    // TempFile is the file being written: the device itself for direct output, a temporary file
    // for CUPS, or a private job file. FinalFile is where the job ends up.
    std::string TempFile, FinalFile;
    // A file printer's job is placed at EndDoc under the first free name of these.
    std::string FreeNameBase, FreeNameExt;
    bool DirectOutput = false; // writing straight into a device file
    bool SendToCups = false;
    PrintJobRecord Job;
    std::string Error;
    // Last, so that it goes first: finishing the surface still writes through Out.
    TOwnedSurface Surface;
};

std::map<HDC, PrinterDC>& PrinterDCs()
{
    // Entries of a std::map never move, so the PrinterDC pointer that cairo holds as WriteOut's
    // closure stays valid until the entry is erased.
    static std::map<HDC, PrinterDC> dcs;
    return dcs;
}

PrinterDC* PrinterOf(HDC hdc)
{
    // Gives null for any HDC that was not made by MakePrinterDC, and every public call checks for
    // that.
    auto it = PrinterDCs().find(hdc);
    return it == PrinterDCs().end() ? nullptr : &it->second;
}

std::vector<PrintJobRecord>& JobLog()
{
    // Every finished, failed or aborted job is appended here; the log is emptied only by
    // ClearPrintJobLog.
    static std::vector<PrintJobRecord> log;
    return log;
}

int NextJobId()
{
    // Ids start at 1, so a job id returned by StartDocA is never 0 and never SP_ERROR.
    static int id = 0;
    return ++id;
}

const PrinterPaper* PrinterPaperOf(const PrinterDescription& p, SHORT code)
{
    // The printer's own list is searched first because it carries CUPS media names and codes above
    // DMPAPER_USER. After that the shared table is tried.
    for (const auto& paper : p.Papers)
        if (paper.Code == code)
            return &paper;
    return FindPaper(code);
}

PageGeometry GeometryOf(const PrinterDescription& p, const DEVMODEA& dm)
{
    PageGeometry g;
    // A positive dmPrintQuality is a resolution in dpi; zero or a negative DMRES value falls back
    // to the printer's resolution. The vertical resolution takes dmYResolution first, then
    // dmPrintQuality, then the printer's value.
    g.DpiX = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : p.DpiX;
    g.DpiY = dm.dmYResolution > 0 ? dm.dmYResolution : (dm.dmPrintQuality > 0 ? dm.dmPrintQuality : p.DpiY);
    // A device mode asking for an absurd resolution gets the nearest sensible one.
    g.DpiX = std::clamp(g.DpiX, 36, 9600);
    g.DpiY = std::clamp(g.DpiY, 36, 9600);
    int width = 0, length = 0;
    // A width and length take over only when both are flagged and positive. MergeDevMode sets
    // those flags only when the caller gave them.
    if ((dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperWidth > 0 &&
        dm.dmPaperLength > 0) {
        width = dm.dmPaperWidth;
        length = dm.dmPaperLength;
        g.Paper = DMPAPER_USER;
    } else {
        const PrinterPaper* paper = PrinterPaperOf(p, dm.dmPaperSize);
        if (!paper)
            paper = PrinterPaperOf(p, p.DefaultPaper);
        // A4 is in the table, so this final lookup always succeeds and paper is never null below.
        if (!paper)
            paper = FindPaper(DMPAPER_A4);
        width = paper->Width;
        length = paper->Length;
        g.Paper = paper->Code;
    }
    g.Orientation = dm.dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // For A4 portrait at 300 dpi with margins of 55, 42, 49 and 42 tenths: PhysW is 2480, PhysH is
    // 3508, OffX is 65 and OffY is 50. HorzRes is then 2480 - 65 - 58 = 2357 and VertRes is 3508 -
    // 50 - 50 = 3408.
    if (g.Orientation == DMORIENT_PORTRAIT) {
        g.PhysW = ToPixels(width, g.DpiX);
        g.PhysH = ToPixels(length, g.DpiY);
        g.OffX = ToPixels(p.MarginLeft, g.DpiX);
        g.OffY = ToPixels(p.MarginTop, g.DpiY);
        g.HorzRes = g.PhysW - g.OffX - ToPixels(p.MarginRight, g.DpiX);
        g.VertRes = g.PhysH - g.OffY - ToPixels(p.MarginBottom, g.DpiY);
    } else {
        // The sheet turned a quarter counter-clockwise: the portrait top edge is now on the left.
        g.PhysW = ToPixels(length, g.DpiX);
        g.PhysH = ToPixels(width, g.DpiY);
        // The same A4 in landscape gives PhysW 3508 and PhysH 2480. OffX is 50 (the top gutter)
        // and OffY is 58 (the right gutter), so HorzRes is 3508 - 50 - 50 = 3408 and VertRes is
        // 2480 - 58 - 65 = 2357.
        g.OffX = ToPixels(p.MarginTop, g.DpiX);
        g.OffY = ToPixels(p.MarginRight, g.DpiY);
        g.HorzRes = g.PhysW - g.OffX - ToPixels(p.MarginBottom, g.DpiX);
        g.VertRes = g.PhysH - g.OffY - ToPixels(p.MarginLeft, g.DpiY);
    }
    // Margins wider than the sheet would otherwise give a zero or negative printable size to the
    // capability values.
    g.HorzRes = std::max(g.HorzRes, 1);
    g.VertRes = std::max(g.VertRes, 1);
    return g;
}

void ApplyGeometry(HDC hdc, PrinterDC& pdc)
{
    PageGeometry g = GeometryOf(pdc.Printer, pdc.Dm);
    // StartDocA and StartPage size their pages from this cached copy, so the geometry must be
    // re-applied whenever Dm changes.
    pdc.Geometry = g;
    hdc->DpiX = g.DpiX;
    hdc->DpiY = g.DpiY;
    SetDCDeviceCaps(hdc, TECHNOLOGY, DT_RASPRINTER);
    SetDCDeviceCaps(hdc, PHYSICALWIDTH, g.PhysW);
    SetDCDeviceCaps(hdc, PHYSICALHEIGHT, g.PhysH);
    SetDCDeviceCaps(hdc, PHYSICALOFFSETX, g.OffX);
    SetDCDeviceCaps(hdc, PHYSICALOFFSETY, g.OffY);
    SetDCDeviceCaps(hdc, HORZRES, g.HorzRes);
    SetDCDeviceCaps(hdc, VERTRES, g.VertRes);
    // Millimetres of printable area: 2357 pixels × 25.4 / 300 = 199.6, so 200.
    SetDCDeviceCaps(hdc, HORZSIZE, int(std::lround(g.HorzRes * 25.4 / g.DpiX)));
    SetDCDeviceCaps(hdc, VERTSIZE, int(std::lround(g.VertRes * 25.4 / g.DpiY)));
    // A monochrome printer reports 2 colours at 1 bit; a colour printer reports 24 bits, with -1
    // for NUMCOLORS.
    SetDCDeviceCaps(hdc, NUMCOLORS, pdc.Printer.Color ? -1 : 2);
    SetDCDeviceCaps(hdc, BITSPIXEL, pdc.Printer.Color ? 24 : 1);
    SetDCDeviceCaps(hdc, COLORRES, pdc.Printer.Color ? 24 : 1);
}

// Merges the fields a caller set into the printer's defaults.
DEVMODEA MergeDevMode(const PrinterDescription& p, const DEVMODEA* given)
{
    // Only fields the caller flags are taken. The defaults never flag paper length or width, so
    // those flags are added here; that way a custom size reaches GeometryOf only when the caller
    // asked for one.
    DEVMODEA dm;
    FillDefaultDevMode(p, dm);
    if (!given)
        return dm;
    DWORD f = given->dmFields;
    if (f & DM_ORIENTATION)
        dm.dmOrientation = given->dmOrientation;
    if (f & DM_PAPERSIZE)
        dm.dmPaperSize = given->dmPaperSize;
    if (f & DM_PAPERLENGTH) {
        dm.dmPaperLength = given->dmPaperLength;
        dm.dmFields |= DM_PAPERLENGTH;
    }
    if (f & DM_PAPERWIDTH) {
        dm.dmPaperWidth = given->dmPaperWidth;
        dm.dmFields |= DM_PAPERWIDTH;
    }
    if (f & DM_SCALE)
        dm.dmScale = given->dmScale;
    if (f & DM_COPIES)
        dm.dmCopies = given->dmCopies;
    if (f & DM_DEFAULTSOURCE)
        dm.dmDefaultSource = given->dmDefaultSource;
    if (f & DM_PRINTQUALITY)
        dm.dmPrintQuality = given->dmPrintQuality;
    if (f & DM_COLOR)
        dm.dmColor = given->dmColor;
    if (f & DM_DUPLEX)
        dm.dmDuplex = given->dmDuplex;
    if (f & DM_YRESOLUTION)
        dm.dmYResolution = given->dmYResolution;
    if (f & DM_COLLATE)
        dm.dmCollate = given->dmCollate;
    if (f & DM_DITHERTYPE)
        dm.dmDitherType = given->dmDitherType;
    return dm;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a dangling link counts as absent, while a file of any type counts as
    // present.
    return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HDC MakePrinterDC(const char* device, const DEVMODEA* devMode, bool information)
{
    // A null device name means the default printer. An unknown name gives a null context.
    const PrinterDescription* p = FindPrinter(device ? std::string(device) : DefaultPrinterName());
    // A file printer whose folder is gone cannot print: it has no context, as a printer that is
    // switched off.
    if (!p || (p->IsFilePrinter && !IsDirectory(p->Folder)))
        return nullptr;
    // The context starts with no surface and an empty area. StartPage later points it at the
    // document's surface.
    HDC hdc = CreateSurfaceDC(nullptr, information ? DCKind::Information : DCKind::Printer, POINT{0, 0},
                              RECT{0, 0, 0, 0}, p->DpiX, p->DpiY);
    PrinterDC& pdc = PrinterDCs()[hdc];
    // Resets any entry left under the same handle value, so no job state carries over to the new
    // context.
    pdc = PrinterDC{};
    pdc.Printer = *p;
    pdc.Dm = MergeDevMode(*p, devMode);
    pdc.Information = information;
    ApplyGeometry(hdc, pdc);
    return hdc;
}

// This is the stream callback for cairo; closure is the PrinterDC that StartDocA passed in. The
// first failing write records errno, using EIO when errno is 0, so that WriteErrno is never 0
// after a failure.
cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length)
{
    auto* pdc = static_cast<PrinterDC*>(closure);
    if (!pdc->Out)
        return CAIRO_STATUS_WRITE_ERROR;
    if (std::fwrite(data, 1, length, pdc->Out) != length) {
        pdc->WriteErrno = errno ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// The document writer compresses each page with a compressor of its own, about a quarter of a
// megabyte, freed when the page is written. Freed at the top of the heap, that memory went back to
// the system and was taken again for the next page, each time costing a flush of the page tables
// on every processor the program's threads run on (a tenth of a long print's time). From the first
// document on, blocks up to a megabyte come from the heap and up to 8 MB of free heap stays with
// the program.
void KeepHeapForPages()
{
    // Static initialisation runs the two settings once per process. Later calls only touch the
    // flag.
    static const bool Kept = [] {
        ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
        return true;
    }();
    (void)Kept;
}

// Slashes, backslashes, colons and control bytes become '_', so "Q3/Q4: plan" gives "Q3_Q4_ plan".
// Leading dots are stripped so a title cannot make a hidden file or "..". A title that ends up
// empty becomes "Document".
std::string SafeFileName(const std::string& title)
{
    std::string s;
    for (char c : title)
        s += (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    s = Trim(s);
    while (!s.empty() && s.front() == '.')
        s.erase(0, 1);
    if (s.size() > 120) {
        // Cut between characters: never after the lead byte of a UTF-8 sequence or inside it.
        size_t cut = 120;
        // s[cut] is the first byte dropped. While it is a continuation byte, the cut steps back
        // until it sits before that character's lead byte.
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            --cut;
        s = Trim(s.substr(0, cut));
    }
    return s.empty() ? "Document" : s;
}

// The private files of jobs are named ".drawmere-<host>-<process>-XXXXXX.part": short, so that
// any target name the file system takes leaves room for them, hidden, and naming the process
// that writes them, so that one left by a job that was killed can be told from a job still
// running (on this machine, or on another sharing the folder).
std::string JobFilePrefix()
{
    char host[256] = {};
    // The buffer is zero-filled and gethostname may use only 255 bytes, so host always ends in a
    // terminator. A failure or an empty name falls back to "localhost".
    if (::gethostname(host, sizeof(host) - 1) != 0 || !host[0])
        std::strcpy(host, "localhost");
    std::string tag;
    for (const char* c = host; *c && tag.size() < 32; ++c)
        tag += std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' ? *c : '_';
    return ".drawmere-" + tag + "-";
}

// The folder a file is in ("." for a bare name).
std::string FolderOf(const std::string& File)
{
    const size_t slash = File.rfind('/');
    // For example, "/a/b.pdf" gives "/a", "/b.pdf" gives "/" and "b.pdf" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : File.substr(0, slash);
}

// Removes the private files that jobs of this machine left in Folder when their process died
// before the job was placed or removed. Only regular files of this user whose name is a job
// file's and whose process is gone are removed: a running job's file, a link or anything a user
// named stays.
void RemoveDeadJobFiles(const std::string& Folder)
{
    const int dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return;
    }
    const std::string prefix = JobFilePrefix();
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // <prefix><digits>-XXXXXX.part
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 13)
            continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        // At most nine digits keeps the number within stol's range, and the exact length leaves
        // room only for the six mkostemps characters and ".part".
        if (dash == 0 || dash == std::string::npos || dash > 9 || rest.size() != dash + 12 ||
            rest.compare(dash + 7, 5, ".part") != 0 ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dash),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
        // The file stays unless the number names no process at all (ESRCH). A process of another
        // user (EPERM), or an unrelated process that has reused the number, keeps the file.
        if (pid <= 0 || pid == self || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        // NOFOLLOW means a link of a job file's name is judged as the link itself, not as its
        // target. Only regular files owned by this user are removed.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dir, name.c_str(), 0);
    }
    ::closedir(d);
}

// A job's own file in Folder (a private name, see JobFilePrefix): made exclusively and readable
// only by the user while it is written, so no other job can have it and an existing file or
// link of its name is never opened or written through. Name receives the path; null (errno
// set) when it cannot be made.
std::FILE* CreateJobFile(const std::string& Folder, std::string& Name)
{
    RemoveDeadJobFiles(Folder);
    // The process number in the name is what RemoveDeadJobFiles later checks. The 5 given to
    // mkostemps is the length of ".part", which must follow the six characters it fills in.
    std::string pattern = Folder + "/" + JobFilePrefix() + std::to_string(::getpid()) + "-XXXXXX.part";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkostemps(buf.data(), 5, O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        // errno is saved so that close and unlink cannot overwrite the reason the caller reports.
        int e = errno;
        ::close(fd);
        ::unlink(buf.data());
        errno = e;
        return nullptr;
    }
    Name = buf.data();
    return f;
}

// The mode a file the user's programs make gets: 0666 less the process's umask.
mode_t UsualFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(077); // no /proc: read it by setting it back at once
    ::umask(mask);
    return 0666 & ~mask;
}

// Moves a file printer's finished job to Base + Ext, or else Base (2) + Ext and so on: the first
// name that no file or link has at the moment of the move. Nothing is ever replaced: another
// program printing into the same folder may have taken a name since the job began. Final
// receives the name; false (errno set) on failure.
bool PlaceJobFile(const std::string& Temp, const std::string& Base, const std::string& Ext,
                  std::string& Final)
{
    for (int n = 1; n <= 100000; ++n) {
        // The names tried are Base + Ext first, then "Base (2)" + Ext and upward, the same names
        // StartDocA guessed from.
        std::string name = n == 1 ? Base + Ext : Base + " (" + std::to_string(n) + ")" + Ext;
        if (::renameat2(AT_FDCWD, Temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            Final = name;
            return true;
        }
        // Another file holds this name, so the next number is tried.
        if (errno == EEXIST)
            continue;
        // Only the errors that mean the file system lacks the no-replace move lead to the link
        // fallback; any other error ends the placement.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the move that never replaces: a second link is made only where
        // no name is, then the job's own name goes.
        if (::link(Temp.c_str(), name.c_str()) == 0) {
            ::unlink(Temp.c_str());
            Final = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    // All 100000 names were taken.
    errno = EEXIST;
    return false;
}

// The closed document: flushes it and closes the file; false (with the reason) on failure.
bool CloseDocument(PrinterDC& pdc, std::string& error)
{
    // Steps run in order: finish the surface, which still writes the document's end through
    // WriteOut, then flush, sync, set the mode, and close. The first failure sets error, and the
    // later steps still run but do not overwrite it.
    bool ok = true;
    if (pdc.Surface) {
        cairo_surface_finish(pdc.Surface.get());
        cairo_status_t st = cairo_surface_status(pdc.Surface.get());
        if (st != CAIRO_STATUS_SUCCESS) {
            ok = false;
            // A recorded write errno names the system's reason, which is more useful than cairo's
            // generic write error.
            error = pdc.WriteErrno ? std::strerror(pdc.WriteErrno) : cairo_status_to_string(st);
        }
        pdc.Surface.reset();
    }
    if (pdc.Out) {
        if ((std::fflush(pdc.Out) != 0 || std::ferror(pdc.Out)) && ok) {
            ok = false;
            error = std::strerror(errno);
        }
        // Device output is not synced. EINVAL, which a file that cannot be synced gives, is not
        // treated as a failure.
        if (!pdc.DirectOutput && ok && ::fsync(fileno(pdc.Out)) != 0 && errno != EINVAL) {
            ok = false;
            error = std::strerror(errno);
        }
        // The finished job, private while it was written, gets the mode of the user's files. A
        // file named by the caller stays private until it is put in place, where it takes the
        // mode of the file it replaces.
        if (!pdc.DirectOutput && !pdc.SendToCups && !pdc.FreeNameBase.empty() && ok)
            (void)::fchmod(fileno(pdc.Out), UsualFileMode());
        if (std::fclose(pdc.Out) != 0 && ok) {
            ok = false;
            error = std::strerror(errno);
        }
        pdc.Out = nullptr;
    }
    // A write can fail even though cairo and stdio report nothing afterwards. WriteErrno still
    // turns the close into a failure.
    if (ok && pdc.WriteErrno) {
        ok = false;
        error = std::strerror(pdc.WriteErrno);
    }
    return ok;
}

void FinishJob(HDC hdc, PrinterDC& pdc, PrintJobState state, const std::string& error)
{
    // Detaches the DC from the surface so nothing drawn after the job reaches a finished or freed
    // document.
    pdc.InDoc = pdc.InPage = false;
    RetargetSurfaceDC(hdc, nullptr, POINT{0, 0}, RECT{0, 0, 0, 0});
    pdc.Job.State = state;
    pdc.Job.Error = error;
    // A successful job sets an empty error, so GetPrintError no longer reports an earlier failure.
    pdc.Error = error;
    // A job that did not print loses its temporary file and its file name. Direct output is a
    // device the caller named and is never removed.
    if (state != PrintJobState::Printed && !pdc.DirectOutput && !pdc.TempFile.empty())
        std::remove(pdc.TempFile.c_str());
    if (state != PrintJobState::Printed && !pdc.DirectOutput)
        pdc.Job.File.clear();
    JobLog().push_back(pdc.Job);
    Backend().PrintJobEnded(pdc.Job);
}

std::string CupsSubmit(PrinterDC& pdc)
{
    cupsSetServer(nullptr);
    // Queues from CUPS carry the queue name in Port, which drops any "/instance" part of the shown
    // name.
    std::string queue = pdc.Printer.Port.empty() ? pdc.Printer.Name : pdc.Printer.Port;
    cups_option_t* options = nullptr;
    int n = 0;
    for (const auto& [k, v] : pdc.Job.Options)
        n = cupsAddOption(k.c_str(), v.c_str(), n, &options);
    int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), pdc.TempFile.c_str(), pdc.Job.Title.c_str(), n,
                            options);
    cupsFreeOptions(n, options);
    // cupsPrintFile2 gives a job id above 0 on success. Returning an empty string tells EndDoc the
    // job was accepted.
    if (id > 0)
        return {};
    ipp_status_t status = cupsLastError();
    const char* why = cupsLastErrorString();
    std::string reason = why && *why ? why : "unknown error";
    // Errors are sorted into an unreachable server, a queue that has gone, and any other refusal.
    // Each message carries the server's own reason, or "unknown error".
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
        return "the print server could not be reached (" + reason + ")";
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return "the printer \"" + queue + "\" is no longer available (" + reason + ")";
    return "the print server refused the job (" + reason + ")";
}

} // namespace

// ---- Paper table and device modes ------------------------------------------------------------

const std::vector<PrinterPaper>& PaperTable()
{
    return Table();
}

// Searches only the shared table, never a printer's own papers.
const PrinterPaper* FindPaper(SHORT code)
{
    for (const auto& p : Table())
        if (p.Code == code)
            return &p;
    return nullptr;
}

void FillDefaultDevMode(const PrinterDescription& p, DEVMODEA& dm)
{
    // Everything is zeroed first. The printer name is truncated to fit dmDeviceName.
    dm = DEVMODEA{};
    std::snprintf(dm.dmDeviceName, sizeof dm.dmDeviceName, "%s", p.Name.c_str());
    dm.dmSize = WORD(sizeof(DEVMODEA));
    // Colour and duplex are flagged only when the printer can do them. Paper width and length are
    // filled in below but never flagged, so GeometryOf keeps using the paper code.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                  DM_YRESOLUTION | DM_COLLATE | DM_DITHERTYPE;
    if (p.Color)
        dm.dmFields |= DM_COLOR;
    if (p.Duplex)
        dm.dmFields |= DM_DUPLEX;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = p.DefaultPaper;
    if (const PrinterPaper* paper = PrinterPaperOf(p, p.DefaultPaper)) {
        dm.dmPaperWidth = SHORT(paper->Width);
        dm.dmPaperLength = SHORT(paper->Length);
        std::snprintf(dm.dmFormName, sizeof dm.dmFormName, "%s", paper->Name.c_str());
    }
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmDefaultSource = p.DefaultBin;
    // dmPrintQuality holds the printer's positive dpi rather than a DMRES value, so GeometryOf
    // reads it as a resolution.
    dm.dmPrintQuality = SHORT(p.DpiX);
    dm.dmYResolution = SHORT(p.DpiY);
    dm.dmColor = p.Color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmCollate = DMCOLLATE_FALSE;
    dm.dmDitherType = DMDITHER_NONE;
}

HGLOBAL CreateDefaultDevMode(const std::string& printer)
{
    const PrinterDescription* p = FindPrinter(printer);
    if (!p)
        return nullptr;
    // GHND gives zero-filled movable memory. The caller owns the handle.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVMODEA));
    if (!h)
        return nullptr;
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(h));
    FillDefaultDevMode(*p, *dm);
    GlobalUnlock(h);
    return h;
}

std::map<std::string, std::string> JobOptions(const PrinterDescription& p, const DEVMODEA& dm)
{
    std::map<std::string, std::string> o;
    // Copies are kept to 1..9999. Collation is sent only when more than one copy is asked for.
    int copies = std::clamp<int>(dm.dmCopies, 1, 9999);
    o["copies"] = std::to_string(copies);
    if (copies > 1)
        o["multiple-document-handling"] = dm.dmCollate == DMCOLLATE_TRUE
                                              ? "separate-documents-collated-copies"
                                              : "separate-documents-uncollated-copies";
    PageGeometry g = GeometryOf(p, dm);
    if (g.Paper == DMPAPER_USER) {
        char media[64];
        // %g drops trailing zeros, so 1000 by 1500 tenths gives "Custom.100x150mm" and 1005 gives
        // "100.5".
        std::snprintf(media, sizeof media, "Custom.%gx%gmm", dm.dmPaperWidth / 10.0, dm.dmPaperLength / 10.0);
        o["media"] = media;
    } else if (const PrinterPaper* paper = PrinterPaperOf(p, g.Paper)) {
        o["media"] = paper->MediaName;
    }
    // Each bin with that code and a source overwrites the option, so the last one listed wins.
    for (const auto& bin : p.Bins)
        if (bin.Code == dm.dmDefaultSource && !bin.Source.empty())
            o["media-source"] = bin.Source;
    // "sides" is sent only when the printer can duplex or the caller asked for something other
    // than simplex. Any value other than the two duplex modes gives one-sided.
    if (p.Duplex || dm.dmDuplex != DMDUP_SIMPLEX)
        o["sides"] = dm.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                     : dm.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                       : "one-sided";
    o["print-color-mode"] = (p.Color && dm.dmColor != DMCOLOR_MONOCHROME) ? "color" : "monochrome";
    // Only the negative DMRES qualities map to the IPP levels 3, 4 and 5. A resolution given in
    // dpi sends no print-quality option.
    switch (dm.dmPrintQuality) {
    case DMRES_DRAFT:
    case DMRES_LOW:
        o["print-quality"] = "3";
        break;
    case DMRES_HIGH:
        o["print-quality"] = "5";
        break;
    case DMRES_MEDIUM:
        o["print-quality"] = "4";
        break;
    default:
        break;
    }
    return o;
}

// ---- Printer list ----------------------------------------------------------------------------

const std::vector<PrinterDescription>& ListPrinters()
{
    // The list is loaded lazily on the first query after start-up, after ReloadPrinters, or after
    // a configuration change.
    if (!List().Loaded)
        Load();
    return List().Printers;
}

std::string DefaultPrinterName()
{
    ListPrinters();
    // Empty only when no printers were found.
    return List().Default;
}

const PrinterDescription* FindPrinter(const std::string& name)
{
    // The match is exact and case-sensitive, and the first printer of that name wins.
    for (const auto& p : ListPrinters())
        if (p.Name == name)
            return &p;
    return nullptr;
}

void ReloadPrinters()
{
    // Only marks the list stale; the next query loads it again.
    List().Loaded = false;
}

void ConfigurePrinters(const std::string& fileText, bool useCups)
{
    // The given text stands in for the printer file, and the environment is no longer read until
    // ResetPrinterConfiguration.
    Config().Explicit = true;
    Config().FileText = fileText;
    Config().UseCups = useCups;
    ReloadPrinters();
}

void ResetPrinterConfiguration()
{
    // Clears the explicit configuration, so the next load reads the environment and the printer
    // file again.
    Config() = Configuration{};
    ReloadPrinters();
}

int DeviceCapabilitiesA(const char* device, const char*, WORD capability, char* output, const DEVMODEA*)
{
    // An unknown or null device gives -1, as does an unsupported capability.
    const PrinterDescription* p = device ? FindPrinter(device) : nullptr;
    if (!p)
        return -1;
    // Names go in fixed-width, zero-padded slots and are cut to width - 1 bytes so each keeps a
    // terminator. With a null output buffer, only the count is returned.
    auto names = [&](const std::vector<std::string>& list, int width) {
        if (output)
            for (size_t i = 0; i < list.size(); ++i) {
                char* slot = output + i * size_t(width);
                std::memset(slot, 0, size_t(width));
                std::memcpy(slot, list[i].data(), std::min(list[i].size(), size_t(width - 1)));
            }
        return int(list.size());
    };
    switch (capability) {
    // Output is not bounds-checked. A caller first asks with a null buffer to learn the count,
    // then passes room for that many entries.
    case DC_PAPERS:
        if (output)
            for (size_t i = 0; i < p->Papers.size(); ++i) {
                WORD code = WORD(p->Papers[i].Code);
                std::memcpy(output + i * sizeof(WORD), &code, sizeof code);
            }
        return int(p->Papers.size());
    case DC_PAPERNAMES: {
        std::vector<std::string> list;
        for (const auto& paper : p->Papers)
            list.push_back(paper.Name);
        return names(list, CCHPAPERNAME);
    }
    case DC_PAPERSIZE:
        if (output)
            for (size_t i = 0; i < p->Papers.size(); ++i) {
                // Sizes are given in tenths of a millimetre, straight from the paper entries.
                POINT size{p->Papers[i].Width, p->Papers[i].Length};
                std::memcpy(output + i * sizeof(POINT), &size, sizeof size);
            }
        return int(p->Papers.size());
    case DC_BINS:
        if (output)
            for (size_t i = 0; i < p->Bins.size(); ++i) {
                WORD code = WORD(p->Bins[i].Code);
                std::memcpy(output + i * sizeof(WORD), &code, sizeof code);
            }
        return int(p->Bins.size());
    case DC_BINNAMES: {
        std::vector<std::string> list;
        for (const auto& bin : p->Bins)
            list.push_back(bin.Name);
        return names(list, CCHBINNAME);
    }
    case DC_ORIENTATION:
        // Landscape is a quarter turn, matching the counter-clockwise turn GeometryOf applies.
        return 90;
    case DC_DUPLEX:
        return p->Duplex ? 1 : 0;
    case DC_COPIES:
        return 9999;
    case DC_COLLATE:
        return 1;
    case DC_COLORDEVICE:
        return p->Color ? 1 : 0;
    case DC_SIZE:
        return int(sizeof(DEVMODEA));
    case DC_EXTRA:
        return 0;
    case DC_VERSION:
        return 0x0401;
    case DC_FIELDS: {
        DEVMODEA dm;
        FillDefaultDevMode(*p, dm);
        // Paper length and width are added because MergeDevMode accepts them even though the
        // defaults do not set them.
        return int(dm.dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    case DC_ENUMRESOLUTIONS:
        if (output) {
            // Exactly one resolution pair is reported: the printer's own.
            LONG res[2] = {p->DpiX, p->DpiY};
            std::memcpy(output, res, sizeof res);
        }
        return 1;
    default:
        return -1;
    }
}

// ---- Device contexts -------------------------------------------------------------------------

HDC CreateICA(const char*, const char* device, const char*, const DEVMODEA* devMode)
{
    // The driver and port arguments are not used. An information context has the capability
    // values, but StartDocA refuses it.
    return MakePrinterDC(device, devMode, true);
}

HDC CreateDCA(const char*, const char* device, const char*, const DEVMODEA* devMode)
{
    return MakePrinterDC(device, devMode, false);
}

HDC ResetDCA(HDC hdc, const DEVMODEA* devMode)
{
    PrinterDC* pdc = PrinterOf(hdc);
    if (!pdc || !gdi::IsLiveDC(hdc))
        return nullptr;
    // Between pages a change is allowed, and the next StartPage sizes its page from the new
    // geometry.
    if (pdc->InPage) // the page under way keeps its size
        return nullptr;
    if (devMode)
        pdc->Dm = MergeDevMode(pdc->Printer, devMode);
    ApplyGeometry(hdc, *pdc);
    return hdc;
}

int StartDocA(HDC hdc, const DOCINFOA* doc)
{
    PrinterDC* pdc = PrinterOf(hdc);
    if (!pdc || pdc->Information || !gdi::IsLiveDC(hdc))
        return SP_ERROR;
    if (pdc->InDoc) {
        pdc->Error = "a job is already running on this printer";
        return SP_ERROR;
    }
    pdc->Error.clear();
    pdc->Job = PrintJobRecord{};
    pdc->Job.Id = NextJobId();
    pdc->Job.Printer = pdc->Printer.Name;
    pdc->Job.Title = doc && doc->lpszDocName ? doc->lpszDocName : "";
    // Options are fixed when the job starts, so a ResetDCA during the job changes page geometry
    // but not what is sent to CUPS.
    pdc->Job.Options = JobOptions(pdc->Printer, pdc->Dm);
    pdc->DirectOutput = false;
    pdc->SendToCups = false;
    pdc->WriteErrno = 0;
    pdc->FreeNameBase.clear();
    pdc->FreeNameExt.clear();
    pdc->TempFile.clear();
    std::string output = doc && doc->lpszOutput ? doc->lpszOutput : "";
    std::string ext = pdc->Printer.PostScriptOnly ? ".ps" : ".pdf";
    // There are three destinations: a path the caller names, a file printer's folder, or a
    // temporary file sent to CUPS at EndDoc.
    if (!output.empty()) {
        struct stat st {};
        // An existing path that is not a regular file, such as a device or a FIFO, is written
        // straight into and is never replaced or removed.
        pdc->DirectOutput = ::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        pdc->FinalFile = output;
        if (pdc->DirectOutput)
            pdc->TempFile = output;
        // A file is written beside the file the name leads to and put in its place at EndDoc, so
        // that a link stays a link and the file keeps its other names, mode and attributes.
        else if (!FollowFileLinks(pdc->FinalFile)) {
            pdc->Error = "cannot write \"" + output + "\": its links cannot be followed";
            return SP_ERROR;
        }
    } else if (pdc->Printer.IsFilePrinter) {
        if (!IsDirectory(pdc->Printer.Folder)) {
            pdc->Error = "the folder \"" + pdc->Printer.Folder + "\" of the printer \"" + pdc->Printer.Name +
                         "\" does not exist";
            return SP_ERROR;
        }
        // The name is taken when the job is placed (EndDoc); until then this is the one it hopes for.
        pdc->FreeNameBase = pdc->Printer.Folder + "/" + SafeFileName(pdc->Job.Title);
        pdc->FreeNameExt = ext;
        pdc->FinalFile = pdc->FreeNameBase + ext;
        // A guess using the same numbering PlaceJobFile uses ("Report.pdf", "Report (2).pdf"). It
        // is shown in Job.File until EndDoc sets the name actually taken.
        for (int n = 2; FileExists(pdc->FinalFile); ++n)
            pdc->FinalFile = pdc->FreeNameBase + " (" + std::to_string(n) + ")" + ext;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/drawmere-job-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkostemp creates the file exclusively, readable only by the user.
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0 || !(pdc->Out = ::fdopen(fd, "wb"))) {
            pdc->Error = std::string("cannot make the job's file: ") + std::strerror(errno);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(name.data());
            }
            return SP_ERROR;
        }
        pdc->TempFile = name.data();
        pdc->SendToCups = true;
    }
    if (pdc->DirectOutput)
        pdc->Out = std::fopen(pdc->TempFile.c_str(), "wb");
    else if (!pdc->SendToCups)
        pdc->Out = CreateJobFile(pdc->FreeNameBase.empty() ? FolderOf(pdc->FinalFile) : pdc->Printer.Folder,
                                 pdc->TempFile);
    if (!pdc->Out) {
        // errno still holds the reason fopen or CreateJobFile failed.
        pdc->Error = "cannot write \"" + (pdc->TempFile.empty() ? pdc->FinalFile : pdc->TempFile) +
                     "\": " + std::strerror(errno);
        return SP_ERROR;
    }
    KeepHeapForPages();
    const PageGeometry& g = pdc->Geometry;
    // Points are pixels times 72 over dpi: 2480 pixels at 300 dpi is 595.2 pt.
    double w = g.PhysW * 72.0 / g.DpiX, h = g.PhysH * 72.0 / g.DpiY;
    pdc->Surface.reset(pdc->Printer.PostScriptOnly
                           ? cairo_ps_surface_create_for_stream(WriteOut, pdc, w, h)
                           : cairo_pdf_surface_create_for_stream(WriteOut, pdc, w, h));
    if (cairo_surface_status(pdc->Surface.get()) != CAIRO_STATUS_SUCCESS) {
        pdc->Error = cairo_status_to_string(cairo_surface_status(pdc->Surface.get()));
        pdc->Surface.reset();
        // The job file is closed and, unless it is the caller's device, removed, so a failed start
        // leaves nothing behind.
        std::fclose(pdc->Out);
        pdc->Out = nullptr;
        if (!pdc->DirectOutput)
            std::remove(pdc->TempFile.c_str());
        return SP_ERROR;
    }
    // Title metadata exists only in PDF output.
    if (!pdc->Printer.PostScriptOnly && !pdc->Job.Title.empty())
        cairo_pdf_surface_set_metadata(pdc->Surface.get(), CAIRO_PDF_METADATA_TITLE, pdc->Job.Title.c_str());
    // Device units are printer pixels.
    cairo_surface_set_device_scale(pdc->Surface.get(), 72.0 / g.DpiX, 72.0 / g.DpiY);
    pdc->Job.File = pdc->FinalFile;
    pdc->InDoc = true;
    // The positive job id is what a caller checks against SP_ERROR.
    return pdc->Job.Id;
}

int StartPage(HDC hdc)
{
    PrinterDC* pdc = PrinterOf(hdc);
    // A page can start only inside a document and never while another page is open.
    if (!pdc || !pdc->InDoc || pdc->InPage)
        return SP_ERROR;
    const PageGeometry& g = pdc->Geometry;
    double w = g.PhysW * 72.0 / g.DpiX, h = g.PhysH * 72.0 / g.DpiY;
    // The size of a page must be set before anything is drawn on it.
    if (pdc->Printer.PostScriptOnly)
        cairo_ps_surface_set_size(pdc->Surface.get(), w, h);
    else
        cairo_pdf_surface_set_size(pdc->Surface.get(), w, h);
    // The scale is set again for each page, in case ResetDCA changed the resolution between pages.
    cairo_surface_set_device_scale(pdc->Surface.get(), 72.0 / g.DpiX, 72.0 / g.DpiY);
    // The DC is pointed at the surface with the printable area's offset and the whole sheet as its
    // rectangle.
    RetargetSurfaceDC(hdc, pdc->Surface.get(), POINT{g.OffX, g.OffY}, RECT{0, 0, g.PhysW, g.PhysH});
    pdc->InPage = true;
    PrintedPage page;
    page.WidthPx = g.PhysW;
    page.HeightPx = g.PhysH;
    page.WidthPt = w;
    page.HeightPt = h;
    page.Orientation = g.Orientation;
    page.Paper = g.Paper;
    // Each page's size and paper are logged so that the job record shows pages that differ after a
    // ResetDCA.
    pdc->Job.Pages.push_back(page);
    return 1;
}

int EndPage(HDC hdc)
{
    PrinterDC* pdc = PrinterOf(hdc);
    if (!pdc || !pdc->InPage)
        return SP_ERROR;
    // Text still waiting in the DC is drawn before the page is emitted, or it would land on the
    // next page.
    gdi::FlushText(*hdc);
    cairo_surface_show_page(pdc->Surface.get());
    RetargetSurfaceDC(hdc, nullptr, POINT{0, 0}, RECT{0, 0, 0, 0});
    pdc->InPage = false;
    if (cairo_surface_status(pdc->Surface.get()) != CAIRO_STATUS_SUCCESS || pdc->WriteErrno) {
        std::string why = pdc->WriteErrno ? std::strerror(pdc->WriteErrno)
                                          : cairo_status_to_string(cairo_surface_status(pdc->Surface.get()));
        std::string dummy;
        // A failed page ends the whole job. InDoc is then false, so a later EndDoc returns
        // SP_ERROR, and GetPrintError gives the reason.
        CloseDocument(*pdc, dummy);
        FinishJob(hdc, *pdc, PrintJobState::Failed, "writing the job failed: " + why);
        return SP_ERROR;
    }
    return 1;
}

int EndDoc(HDC hdc)
{
    PrinterDC* pdc = PrinterOf(hdc);
    if (!pdc || !pdc->InDoc)
        return SP_ERROR;
    // An open page is ended first. If that fails, EndPage has already finished the job as failed.
    if (pdc->InPage && EndPage(hdc) == SP_ERROR)
        return SP_ERROR;
    std::string why;
    if (!CloseDocument(*pdc, why)) {
        FinishJob(hdc, *pdc, PrintJobState::Failed, "writing the job failed: " + why);
        return SP_ERROR;
    }
    // A job with no pages is not submitted or placed. It is logged as printed with no file.
    if (pdc->Job.Pages.empty()) { // nothing to print
        if (!pdc->DirectOutput)
            std::remove(pdc->TempFile.c_str());
        pdc->Job.File.clear();
        FinishJob(hdc, *pdc, PrintJobState::Printed, {});
        return 1;
    }
    if (pdc->SendToCups) {
        std::string error = CupsSubmit(*pdc);
        // The temporary file is removed whether or not the server accepted it.
        std::remove(pdc->TempFile.c_str());
        pdc->Job.File.clear();
        if (!error.empty()) {
            FinishJob(hdc, *pdc, PrintJobState::Failed,
                      "printing \"" + pdc->Job.Title + "\" failed: " + error);
            return SP_ERROR;
        }
    } else if (!pdc->DirectOutput) {
        // The folder is checked again because it can vanish while the job is being written.
        if (pdc->Printer.IsFilePrinter && !IsDirectory(pdc->Printer.Folder)) {
            FinishJob(hdc, *pdc, PrintJobState::Failed,
                      "the printer \"" + pdc->Printer.Name + "\" is no longer available: its folder \"" +
                          pdc->Printer.Folder + "\" is gone");
            return SP_ERROR;
        }
        // A file named by the caller is replaced; a file printer's job takes a free name.
        bool placed = pdc->FreeNameBase.empty()
                          ? ReplaceFileWith(pdc->TempFile, pdc->FinalFile)
                          : PlaceJobFile(pdc->TempFile, pdc->FreeNameBase, pdc->FreeNameExt, pdc->FinalFile);
        if (!placed) {
            FinishJob(hdc, *pdc, PrintJobState::Failed,
                      "cannot write \"" + pdc->FinalFile + "\": " + std::strerror(errno));
            return SP_ERROR;
        }
        pdc->Job.File = pdc->FinalFile;
    }
    FinishJob(hdc, *pdc, PrintJobState::Printed, {});
    return 1;
}

int AbortDoc(HDC hdc)
{
    PrinterDC* pdc = PrinterOf(hdc);
    if (!pdc || !pdc->InDoc)
        return SP_ERROR;
    // Pending text and the page state are dropped so that nothing of the abandoned page is drawn
    // afterwards.
    hdc->Pending.reset(); // text of the abandoned page
    hdc->Page.reset();
    std::string ignored;
    CloseDocument(*pdc, ignored);
    if (pdc->SendToCups)
        std::remove(pdc->TempFile.c_str());
    FinishJob(hdc, *pdc, PrintJobState::Aborted, {});
    // An abort is not an error, so any message left by the close is cleared.
    pdc->Error.clear();
    return 1;
}

std::string GetPrintError(HDC hdc)
{
    PrinterDC* pdc = PrinterOf(hdc);
    // A DC that is not a printer gets a fixed message instead of an empty string.
    return pdc ? pdc->Error : std::string("not a printer");
}

const std::vector<PrintJobRecord>& PrintJobLog()
{
    return JobLog();
}

void ClearPrintJobLog()
{
    JobLog().clear();
}

namespace gdi {

void ReleasePrinterDC(HDC hdc)
{
    PrinterDC* pdc = PrinterOf(hdc);
    if (!pdc)
        return;
    // Erasing the entry makes any pointer from PrinterOf for this DC invalid, including cairo's
    // closure. A running job is therefore aborted first, which closes its surface.
    if (pdc->InDoc) // a job left running is discarded, never half printed
        AbortDoc(hdc);
    PrinterDCs().erase(hdc);
}

} // namespace gdi
