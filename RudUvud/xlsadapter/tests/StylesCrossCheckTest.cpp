// The style records of files written by python3-xlwt and by LibreOffice, read as xlrd reads them
// (the expected listings and the files come from tests/data/make-styles-fixture.sh).

#include "RudUvud/xlsadapter/XlsCellValues.h"
#include "RudUvud/xlsadapter/XlsNumberFormat.h"
#include "RudUvud/xlsadapter/XlsStyles.h"
#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"
#include "platform/testing/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace xlstest;

namespace {

// The three style lists of one workbook. XFLine and VovFormat read an XF's font and format numbers
// through the two other lists, so all three must come from the same file.
struct TStyles {
    TFontRecordList Fonts;
    TFormatRecordList Formats;
    TXFRecordList XF;
};

// The FONT, FORMAT and XF records of a file's workbook globals, in file order.
void LoadStyles(const std::string& Name, TStyles& S)
{
    // The whole BIFF stream of the workbook, read from the fixture's compound file. Each record is
    // loaded, not only the globals.
    const ByteArray stream = ReadStream(Fixture(Name), u"Workbook");
    BiffStream s(stream);
    // Style records are moved out of the loaded vector into the lists. Any other record stays in
    // the vector and is freed with it when the loop ends.
    for (auto& r : s.LoadAll()) {
        // The first EOF closes the workbook globals, so no record of a sheet reaches the lists.
        if (r->Id() == xlr_EOF)
            break;
        if (dynamic_cast<TFontRecord*>(r.get()))
            S.Fonts.Add(std::move(r));
        else if (dynamic_cast<TFormatRecord*>(r.get()))
            S.Formats.Add(std::move(r));
        else if (dynamic_cast<TXFRecord*>(r.get()))
            S.XF.Add(std::move(r));
    }
}

// Returns the lines of a listing that start with Kind and a space, with that prefix removed. For
// example, "font 0 Arial|200 400 ..." with Kind "font" gives "0 Arial|200 400 ...". The space in
// the prefix keeps one kind from matching a longer one that starts with the same letters.
std::vector<std::string> Lines(const std::string& Name, const std::string& Kind)
{
    const ByteArray b = Fixture(Name);
    std::istringstream in(std::string(b.begin(), b.end()));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(Kind + " ", 0) == 0)
            out.push_back(line.substr(Kind.size() + 1));
    return out;
}

// Maps the underline kinds, in the order fu_None, fu_Single, fu_Double, fu_SingleAccounting,
// fu_DoubleAccounting, to the byte xlrd prints. For example, fu_SingleAccounting gives 0x21.
int UnderlineByte(TVovUnderline U)
{
    static const int codes[] = {0, 1, 2, 0x21, 0x22};
    return codes[U];
}

// Writes the fields in the order of the Python script's font print. Superscript is tested before
// subscript, so a font with both bits prints escapement 1. The weight comes from the record
// itself, not from the bold bit. The engine's palette index is printed plus 7, so the default
// 0x7FFF - 7 prints 32767.
std::string FontLine(Integer Number, const TFontRecord& F)
{
    const TVovFont v = F.VovFont();
    const int esc = (v.StyleSet & (1 << flsSuperscript)) ? 1 : (v.StyleSet & (1 << flsSubscript)) ? 2 : 0;
    std::ostringstream o;
    o << Number << " " << UTF8Encode(v.FontName) << "|" << v.HeightTwips << " " << F.Weight() << " "
      << ((v.StyleSet >> flsItalic) & 1) << " " << ((v.StyleSet >> flsStrikeOut) & 1) << " "
      << UnderlineByte(v.UnderlineKind) << " " << esc << " " << v.PaletteIndex + 7 << " " << int(v.FamilyCode)
      << " " << int(v.CharSetCode);
    return o.str();
}

// The fields of xlrd's XF listing from the engine's view: raw colour indexes come back through the
// palette-entry rules (a border colour of 7 or less reads as entry 1).
std::string XFLine(Integer Index, const TXFRecord& X, const TVovFormat& F,
                   const std::vector<Integer>& RawBorderColors)
{
    // The fields follow the script's xf print. ParentBits shifted right by 4 gives the parent
    // style index that xlrd prints.
    std::ostringstream o;
    o << Index << " " << X.FontIndex() << " " << X.FormatIndex() << " " << int(F.HorizontalAlign) << " "
      << int(F.VerticalAlign) << " " << int(F.TextRotation) << " " << F.Wrap << " " << int(F.IndentLevel)
      << " " << F.Shrink << " " << (F.ParentBits >> 4) << " | ";
    const TVovBorders& b = F.BorderSet;
    o << int(b.LeftEdge.LineStyle) << " " << int(b.RightEdge.LineStyle) << " " << int(b.TopEdge.LineStyle)
      << " " << int(b.BottomEdge.LineStyle) << " " << int(b.DiagonalEdge.LineStyle) << " ";
    const Integer colours[] = {b.LeftEdge.LineColor, b.RightEdge.LineColor, b.TopEdge.LineColor,
                               b.BottomEdge.LineColor, b.DiagonalEdge.LineColor};
    // The five edges are taken in the same order as the raw colours the callers extract from the
    // XF bytes.
    for (int i = 0; i < 5; ++i) {
        const Integer raw = RawBorderColors[static_cast<size_t>(i)];
        // The raw index is printed because xlrd reports it as stored. The engine's colour must
        // follow the palette rule: for example, raw 10 reads as entry 3, and raw 5 reads as entry
        // 1.
        EXPECT_EQ(colours[i], raw > 7 ? raw - 7 : 1) << "xf " << Index << " border " << i;
        o << raw << " ";
    }
    // DiagonalKind bit 0 is printed as diag_down and bit 1 as diag_up. The engine's pattern kind
    // is one above the stored fill pattern: for example, Fill {2, 6, 57} prints "1 13 64". The
    // last field is bit 2 of the word at data offset 4, printed where xlrd prints is_style.
    o << (b.DiagonalKind & 1) << " " << ((b.DiagonalKind >> 1) & 1) << " | " << F.Fill.PatternKind - 1 << " "
      << F.Fill.ForeColor + 7 << " " << F.Fill.BackColor + 7 << " | " << F.IsLocked << " " << F.IsHidden
      << " " << ((GetWord(X.Data(), 4) >> 2) & 1);
    return o.str();
}

// A failed ASSERT here leaves only this helper, so the test still checks the other file.
void CheckAgainstXlrd(const std::string& File, const std::string& Listing)
{
    SCOPED_TRACE(File);
    TStyles s;
    LoadStyles(File, s);

    const auto fonts = Lines(Listing, "font");
    ASSERT_EQ(static_cast<Integer>(fonts.size()), s.Fonts.Count());
    // NumberOf turns a list position into a font number. Numbers skip 4, so positions from 4 on
    // print one higher.
    for (Integer i = 0; i < s.Fonts.Count(); ++i)
        EXPECT_EQ(FontLine(TFontRecordList::NumberOf(i), *s.Fonts.Items(i)), fonts[static_cast<size_t>(i)]);

    // Formats the file defines read as xlrd reads them; xlrd names the built-in ones in its own way.
    Integer defined = 0;
    // Each format line holds an id, a space and the text, which may itself contain spaces.
    for (const std::string& line : Lines(Listing, "format")) {
        const size_t sp = line.find(' ');
        const Integer id = std::stoi(line.substr(0, sp));
        Integer index;
        // An id the file does not define must be a built-in one. It is skipped because xlrd names
        // built-ins in its own way.
        if (!s.Formats.Find(id, index)) {
            EXPECT_LT(id, FirstUserFormatId) << line;
            continue;
        }
        ++defined;
        EXPECT_EQ(UTF8Encode(s.Formats.GetFormat(id)), line.substr(sp + 1));
    }
    // Every FORMAT record of the file must have been matched by exactly one listed id.
    EXPECT_EQ(defined, s.Formats.Count());

    const auto xfs = Lines(Listing, "xf");
    ASSERT_EQ(static_cast<Integer>(xfs.size()), s.XF.Count());
    for (Integer i = 0; i < s.XF.Count(); ++i) {
        const TXFRecord& x = *s.XF.Items(i);
        TVovFormat f;
        // VovFormat must resolve the font by PositionOf(FontIndex()) and the number format by the
        // format id, as the two checks below confirm.
        x.VovFormat(s.Fonts, s.Formats, f);
        EXPECT_EQ(f.FontInfo, s.Fonts.Items(TFontRecordList::PositionOf(x.FontIndex()))->VovFont());
        EXPECT_EQ(f.NumberFormat, s.Formats.GetFormat(x.FormatIndex()));
        const Byte* d = x.Data();
        // Raw border colour indexes, each 7 bits wide, taken from data offsets 12 to 17. They are
        // left, right (bits 7 to 13 of the word at 12), top, bottom (bits 7 to 13 of the word at
        // 14) and diagonal (bits 14 to 20 of the long word at 14).
        const std::vector<Integer> raw = {d[12] & 0x7F, (GetWord(d, 12) >> 7) & 0x7F, d[14] & 0x7F,
                                          (GetWord(d, 14) >> 7) & 0x7F,
                                          static_cast<Integer>((GetLongWord(d, 14) >> 14) & 0x7F)};
        EXPECT_EQ(XFLine(i, x, f, raw), xfs[static_cast<size_t>(i)]);
    }
}

} // namespace

// Each file is compared with its own xlrd listing.
TEST(StylesCrossCheck, FontsFormatsAndXFsReadAsXlrdReadsThem)
{
    CheckAgainstXlrd("xlwt-styles.xls", "xlwt-styles.styles.txt");
    CheckAgainstXlrd("lo-styles.xls", "lo-styles.styles.txt");
}

// Every cell format of the files written back as a new XF reads the same, and finds the file's
// own fonts and formats instead of adding copies (the file's font names are stored 8-bit, the
// engine's 16-bit).
TEST(StylesCrossCheck, EveryFormatOfTheFilesSurvivesARoundTrip)
{
    for (const char* file : {"xlwt-styles.xls", "lo-styles.xls"}) {
        SCOPED_TRACE(file);
        TStyles s;
        LoadStyles(file, s);
        const Integer fonts = s.Fonts.Count(), formats = s.Formats.Count();
        for (Integer i = 0; i < s.XF.Count(); ++i) {
            TVovFormat f;
            s.XF.Items(i)->VovFormat(s.Fonts, s.Formats, f);
            // ParentBits is set to 0 before writing, so the comparison below expects 0 whatever
            // the file stored.
            f.ParentBits = 0;
            // Building an XF from a format looks up its font and number format in the lists and
            // adds them if they are missing. The counts checked after the loop show that nothing
            // was added.
            TXFRecord back(f, s.Formats, s.Fonts);
            TVovFormat g;
            back.VovFormat(s.Fonts, s.Formats, g);
            EXPECT_EQ(g, f) << "xf " << i;
        }
        // The file's 8-bit font names must match the engine's 16-bit names, or each round trip
        // would have added a font.
        EXPECT_EQ(s.Fonts.Count(), fonts);
        EXPECT_EQ(s.Formats.Count(), formats);
    }
}

// The cells of the files read through the cell interface with the value, the format and the kind
// (number or date, by the format's codes) that xlrd reports.
TEST(StylesCrossCheck, CellsReadWithTheValuesAndFormatsXlrdReports)
{
    for (const char* name : {"xlwt-styles", "lo-styles"}) {
        SCOPED_TRACE(name);
        TStyles st;
        TSST sst;
        TColInfoList colInfo;
        TCells cells(&colInfo);
        const ByteArray stream = ReadStream(Fixture(std::string(name) + ".xls"), u"Workbook");
        BiffStream s(stream);
        // Counts records with id 0x0809. While exactly one has been seen, records belong to the
        // globals.
        int bofs = 0;
        for (auto& r : s.LoadAll()) {
            bofs += r->Id() == 0x0809;
            if (bofs == 1) {
                if (auto* t = dynamic_cast<TSSTRecord*>(r.get()))
                    sst.Load(*t);
                else if (dynamic_cast<TFontRecord*>(r.get()))
                    st.Fonts.Add(std::move(r));
                else if (dynamic_cast<TFormatRecord*>(r.get()))
                    st.Formats.Add(std::move(r));
                else if (dynamic_cast<TXFRecord*>(r.get()))
                    st.XF.Add(std::move(r));
                // Every globals record, recognised or not, skips the cell handling. The globals'
                // own EOF therefore never ends the loop.
                continue;
            }
            // After the second 0x0809 record, the first EOF ends the first sheet, and later sheets
            // are ignored.
            if (r->Id() == xlr_EOF)
                break;
            if (auto* mul = dynamic_cast<TMultipleValueRecord*>(r.get())) {
                // The multiple-value record stays owned by the loaded vector, and the cells take
                // only a reference to it.
                cells.AddMultipleCells(*mul);
            } else if (dynamic_cast<TRowRecord*>(r.get())) {
                // Ownership moves to the cells. The static_cast is valid because the dynamic_cast
                // above succeeded.
                cells.AddRow(std::unique_ptr<TRowRecord>(static_cast<TRowRecord*>(r.release())));
            } else if (auto* c = dynamic_cast<TCellRecord*>(r.get())) {
                // A label must point at the SST before its text is read. The SST is declared
                // before the cells and outlives them.
                if (auto* l = dynamic_cast<TLabelSSTRecord*>(c))
                    l->AttachToSST(&sst);
                const Integer row = c->GetRow();
                // After release, r no longer owns the record, and c hands it to the cells with the
                // row read above.
                r.release();
                cells.AddCell(std::unique_ptr<TCellRecord>(c), row);
            }
        }
        // FixRows runs once, after every cell and row has been added.
        cells.FixRows();
        // The globals point into st and sst, which must stay alive while values is used.
        TCellGlobals g;
        g.SST = &sst;
        g.XF = &st.XF;
        g.Fonts = &st.Fonts;
        g.Formats = &st.Formats;
        TCellValues values(cells, &colInfo, g);

        const auto lines = Lines(std::string(name) + ".styles.txt", "cell");
        // Guards against a listing with no cell lines, which would make the loop check nothing.
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            std::istringstream in(line);
            Integer row, col, xf, type;
            in >> row >> col >> xf >> type;
            std::string text;
            // The rest of the line starts with the separating space, which erase removes. Spaces
            // inside the text are kept.
            std::getline(in, text);
            text.erase(0, 1);
            SCOPED_TRACE(line);
            TXlsCellValue v;
            TRTFRunList runs;
            values.GetValueX2(row, col, v, runs);
            EXPECT_EQ(v.XFIndex, xf);
            TVovFormat f;
            st.XF.Items(xf)->VovFormat(st.Fonts, st.Formats, f);
            bool hasDate = false, hasTime = false;
            // Type 1 is text. Any other type is a number, compared exactly with the parsed text.
            // Type 3 means xlrd saw a date, which must agree with what HasXlsDateTime finds in the
            // XF's number format.
            if (type == 1) {
                EXPECT_EQ(UTF8Encode(v.CellValue.Text), text);
            } else {
                EXPECT_EQ(v.CellValue.Number, strtod(text.c_str(), nullptr));
                EXPECT_EQ(HasXlsDateTime(f.NumberFormat, hasDate, hasTime), type == 3)
                    << UTF8Encode(f.NumberFormat);
            }
        }
    }
}

// Cell formats the engine makes, added to the xlwt file's styles and given to its first cells,
// read in xlrd with every field the engine wrote.
TEST(StylesCrossCheck, NewFormatsReadInXlrd)
{
    const ByteArray doc = Fixture("xlwt-styles.xls");
    const ByteArray stream = ReadStream(doc, u"Workbook");
    TStyles st;
    LoadStyles("xlwt-styles.xls", st);
    // The counts and ids from before the additions mark which fonts, formats and XFs are new.
    const Integer oldFonts = st.Fonts.Count(), oldXF = st.XF.Count();
    std::set<Integer> oldIds;
    for (Integer i = 0; i < st.Formats.Count(); ++i)
        oldIds.insert(st.Formats.Items(i)->FormatId());

    // Five formats share Arial at 200 twips with the default colour, and each then differs in its
    // own fields.
    std::vector<TVovFormat> table(5);
    for (TVovFormat& f : table) {
        f.FontInfo.FontName = u"Arial";
        f.FontInfo.HeightTwips = 200;
        f.FontInfo.PaletteIndex = 0x7FFF - 7;
    }
    table[0].FontInfo.FontName = u"Courier New";
    table[0].FontInfo.HeightTwips = 320;
    table[0].FontInfo.StyleSet = (1 << flsBold) | (1 << flsItalic);
    table[0].FontInfo.PaletteIndex = 3;
    table[0].NumberFormat = u"0.0000";
    table[1].FontInfo.FontName = u"\u65b0\u7d30\u660e\u9ad4";
    table[1].FontInfo.CharSetCode = 136;
    table[1].FontInfo.UnderlineKind = fu_Double;
    table[1].NumberFormat = u"[Blue]#,##0.0;[Red]-#,##0.0";
    table[1].HorizontalAlign = fha_right;
    table[1].VerticalAlign = fva_center;
    table[1].TextRotation = 60;
    table[2].BorderSet = {{fbs_Thin, 3},  {fbs_Dashed, 5}, {fbs_Double, 10},
                          {fbs_Thick, 1}, {fbs_Hair, 4},   fdb_DiagDown};
    // Pattern kind 2 is stored as fill pattern 1, and the colours 6 and 57 are stored as 13 and
    // 64.
    table[2].Fill = {2, 6, 57};
    table[2].NumberFormat = u"yyyy-mm-dd";
    table[3].Fill = {5, 13, 22};
    table[3].Wrap = true;
    table[3].IndentLevel = 4;
    table[3].IsLocked = true;
    table[3].IsHidden = true;
    table[4].Shrink = true;
    table[4].NumberFormat = u"0.00";
    std::vector<Integer> newXF;
    for (TVovFormat& f : table)
        for (TVovOneBorder* b : {&f.BorderSet.LeftEdge, &f.BorderSet.RightEdge, &f.BorderSet.TopEdge,
                                 &f.BorderSet.BottomEdge, &f.BorderSet.DiagonalEdge})
            if (b->LineColor == 0)
                b->LineColor = 1; // entry 0 is no border colour: it reads back as 1
    // Add returns the new XF's position, so newXF[k] is oldXF + k, which the final loop relies on.
    // The constructor adds the fonts and number formats the table needs.
    for (const TVovFormat& f : table)
        newXF.push_back(st.XF.Add(std::make_unique<TXFRecord>(f, st.Formats, st.Fonts)));
    // At least one new font is required, or the inserted fonts and the font numbers checked below
    // would test nothing.
    ASSERT_GT(st.Fonts.Count(), oldFonts);

    // The globals with the new records after the last of their kind; the sheet's offset moves
    // by their size, and its first cells take the new formats.
    ByteArray fonts, formats, xfs;
    for (Integer i = oldFonts; i < st.Fonts.Count(); ++i)
        PutRecord(fonts, xlr_FONT,
                  ByteArray(st.Fonts.Items(i)->Data().get(),
                            st.Fonts.Items(i)->Data() + st.Fonts.Items(i)->DataSize()));
    // New formats are recognised by id rather than position, because ids not in oldIds are the
    // ones this test added.
    for (Integer i = 0; i < st.Formats.Count(); ++i)
        if (!oldIds.count(st.Formats.Items(i)->FormatId()))
            PutRecord(formats, xlr_FORMAT,
                      ByteArray(st.Formats.Items(i)->Data().get(),
                                st.Formats.Items(i)->Data() + st.Formats.Items(i)->DataSize()));
    for (Integer i = oldXF; i < st.XF.Count(); ++i)
        PutRecord(
            xfs, xlr_XF,
            ByteArray(st.XF.Items(i)->Data().get(), st.XF.Items(i)->Data() + st.XF.Items(i)->DataSize()));
    // The number of bytes added to the globals. Every record after the insertions moves by this
    // amount.
    const LongWord delta = static_cast<LongWord>(fonts.size() + formats.size() + xfs.size());

    // Splits the stream into records from their headers: an id word, then a length word. A record
    // with length 20 spans 24 bytes, so the next record starts 24 bytes later. The loop stops when
    // fewer than 4 bytes remain.
    std::vector<std::pair<size_t, size_t>> recs; // offset, length
    for (size_t at = 0; at + 4 <= stream.size();
         at += 4 + GetWord(stream.data(), static_cast<Integer>(at) + 2))
        recs.push_back({at, 4 + static_cast<size_t>(GetWord(stream.data(), static_cast<Integer>(at) + 2))});
    // Returns the position of the last record with Id before the first EOF, or 0 when there is
    // none.
    auto lastOf = [&](Word Id) {
        size_t last = 0;
        for (size_t i = 0;
             i < recs.size() && GetWord(stream.data(), static_cast<Integer>(recs[i].first)) != xlr_EOF; ++i)
            if (GetWord(stream.data(), static_cast<Integer>(recs[i].first)) == Id)
                last = i;
        return last;
    };
    const size_t lastFont = lastOf(xlr_FONT), lastFormat = lastOf(xlr_FORMAT), lastXF = lastOf(xlr_XF);
    ByteArray out;
    Integer labels = 0;
    // Copies each record, then patches the copy in place at its offset in out. New records are
    // appended right after the last old one of their kind, so font numbers and XF indexes continue
    // the file's own.
    for (size_t i = 0; i < recs.size(); ++i) {
        const size_t start = out.size();
        out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(recs[i].first),
                   stream.begin() + static_cast<std::ptrdiff_t>(recs[i].first + recs[i].second));
        const Word id = GetWord(out.data(), static_cast<Integer>(start));
        // As the comment above says, the sheet's offset, the long word at data offset 0, moves by
        // delta because every insertion lies in the globals before the sheet.
        if (id == 0x0085)
            SetLongWord(out.data(), static_cast<Integer>(start) + 4,
                        GetLongWord(out.data(), static_cast<Integer>(start) + 4) + delta);
        // The first newXF.size() records with id 0x00FD take the new XF indexes in order, written
        // as the word at data offset 4. These are the cells the script reads in rows 0 onwards.
        if (id == 0x00FD && labels < static_cast<Integer>(newXF.size()))
            SetWord(out.data(), static_cast<Integer>(start) + 4 + 4,
                    static_cast<Word>(newXF[static_cast<size_t>(labels++)]));
        if (i == lastFont)
            out.insert(out.end(), fonts.begin(), fonts.end());
        if (i == lastFormat)
            out.insert(out.end(), formats.begin(), formats.end());
        if (i == lastXF)
            out.insert(out.end(), xfs.begin(), xfs.end());
    }
    // Every new XF must have been given to a cell, or the script would read rows that have none.
    ASSERT_EQ(labels, static_cast<Integer>(newXF.size()));

    // The bytes are built and checked first, so that part runs even without xlrd.
    if (!HavePython("xlrd"))
        return uitest::SkipMissing("python3-xlrd is not installed");
    TempDir dir;
    TOle2MemoryStream in(doc), written;
    {
        TOle2File f(&in);
        f.PrepareForWrite(&written, u"Workbook", {});
        f.WriteMem(out.data(), static_cast<Integer>(out.size()));
        f.FinishStream();
    }
    SaveFile(dir.File("out.xls"), written.Bytes());
    // For each of the first rows, the script prints a font, a format and an xf line, with the
    // fields in the same order as FontLine and XFLine.
    const std::string script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = book.sheet_by_index(0)
for r in range()" + std::to_string(newXF.size()) +
                               R"():
    i = sh.cell_xf_index(r, 0)
    x = book.xf_list[i]
    f = book.font_list[x.font_index]
    a, b, g, p = x.alignment, x.border, x.background, x.protection
    print("font %d %s|%d %d %d %d %d %d %d %d %d" % (
        x.font_index, f.name, f.height, f.weight, f.italic, f.struck_out, f.underline_type,
        f.escapement, f.colour_index, f.family, f.character_set))
    print("format %s" % book.format_map[x.format_key].format_str)
    print("xf %d %d %d %d %d %d %d %d %d %d | %d %d %d %d %d %d %d %d %d %d %d %d | %d %d %d | %d %d %d" % (
        i, x.font_index, x.format_key, a.hor_align, a.vert_align, a.rotation, a.text_wrapped,
        a.indent_level, a.shrink_to_fit, x.parent_style_index,
        b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style,
        b.diag_line_style, b.left_colour_index, b.right_colour_index, b.top_colour_index,
        b.bottom_colour_index, b.diag_colour_index, b.diag_down, b.diag_up,
        g.fill_pattern, g.pattern_colour_index, g.background_colour_index,
        p.cell_locked, p.formula_hidden, x.is_style))
)";
    std::string output;
    ASSERT_EQ(RunPython(script, dir.File("out.xls"), output), 0) << output;
    std::ostringstream expected;
    // Each new XF must read back as the table entry it was made from, because newXF[k] is oldXF +
    // k.
    for (Integer i : newXF) {
        const TXFRecord& x = *st.XF.Items(i);
        TVovFormat f;
        x.VovFormat(st.Fonts, st.Formats, f);
        EXPECT_EQ(f, table[static_cast<size_t>(i - oldXF)]);
        expected << "font "
                 << FontLine(x.FontIndex(), *st.Fonts.Items(TFontRecordList::PositionOf(x.FontIndex())))
                 << "\n";
        // xlrd names the built-in format 0, whose text is empty, "General".
        expected << "format " << (f.NumberFormat.empty() ? "General" : UTF8Encode(f.NumberFormat)) << "\n";
        // The same bit fields as in CheckAgainstXlrd, so XFLine checks the engine's colours
        // against the raw ones.
        const Byte* d = x.Data();
        const std::vector<Integer> rawColours = {d[12] & 0x7F, (GetWord(d, 12) >> 7) & 0x7F, d[14] & 0x7F,
                                                 (GetWord(d, 14) >> 7) & 0x7F,
                                                 static_cast<Integer>((GetLongWord(d, 14) >> 14) & 0x7F)};
        expected << "xf " << XFLine(i, x, f, rawColours) << "\n";
    }
    // The whole output is compared at once, including line order and trailing newlines.
    EXPECT_EQ(output, expected.str());
}

// The built-in number formats whose text is the same in every locale are the ones xlrd knows:
// the numbers, percentages, fractions, currencies (5 to 8 in dollars) and times, the clock times
// 20 and 21 included (2:24, not 02:24). The dates (14 to 17, 22) and the accounting formats (37
// to 44) follow the locale's conventions instead.
TEST(StylesCrossCheck, BuiltInFormatsAreThoseOfOtherReaders)
{
    std::string Out;
    // Python's print joins the id and the text with one space and ends the line, which is the form
    // Ours builds below.
    ASSERT_EQ(RunPython("import xlrd.formatting as f\n"
                        "for i in list(range(1, 14)) + [18, 19, 20, 21] + list(range(45, 50)):\n"
                        "    print(i, f.std_format_strings[i])\n",
                        "", Out),
              0)
        << Out;
    std::string Ours;
    // The same ids in the same order as the Python list. The dates (14 to 17, 22) and the
    // accounting formats (37 to 44) are left out.
    for (Integer Id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19, 20, 21, 45, 46, 47, 48, 49})
        Ours += std::to_string(Id) + " " + UTF8Encode(XlsBuiltInFormats(Id)) + "\n";
    EXPECT_EQ(Ours, Out);
}
