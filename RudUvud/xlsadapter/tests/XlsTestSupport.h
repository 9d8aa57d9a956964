#pragma once

#include "RudUvud/xlsadapter/Ole2File.h"
#include "RudUvud/xlsadapter/XlsRowColEntries.h"

#include "platform/testing/Commands.h"
#include "platform/testing/Office.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// Helpers shared by the engine's tests.
namespace xlstest {

inline ByteArray LoadFile(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    return ByteArray(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The bytes of a file of tests/data (XlsTestSupport.cpp, which alone is told where that is: the
// files that include this one then compile the same in every clone, in the unity batches).
ByteArray Fixture(const std::string& Name);

inline void SaveFile(const std::string& Path, const ByteArray& Data)
{
    std::ofstream f(Path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

// The whole named stream of a document in memory.
inline ByteArray ReadStream(const ByteArray& Doc, const WideString& Name)
{
    TOle2MemoryStream s(Doc);
    TOle2File f(&s);
    f.SelectStream(Name);
    ByteArray out(static_cast<size_t>(f.Get_Length()));
    f.ReadMem(out.data(), static_cast<Integer>(out.size()));
    return out;
}

// The message of the error Call raises, "(no error)" when it raises none.
template <class Fn> std::string MessageOf(Fn&& Call)
{
    try {
        Call();
    } catch (const std::exception& E) {
        return E.what();
    }
    return "(no error)";
}

// A scratch directory removed with the object.
using TempDir = uitest::TempFolder;

// True when Debian's python has every named module.
inline bool HavePython(const std::string& Modules)
{
    std::string cmd = "/usr/bin/python3 -c 'import " + Modules + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a python script with those arguments (no shell between: a path is one argument, whatever
// it holds); returns its exit code and fills Output with what it writes.
inline int RunPython(const std::string& Script, const std::vector<std::string>& Args, std::string& Output)
{
    TempDir dir;
    std::string script = dir.File("check.py");
    std::ofstream(script) << Script;
    std::vector<std::string> Argv = {"/usr/bin/python3", script};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return uitest::RunCommand(Argv, &Output);
}

// The same with one argument.
inline int RunPython(const std::string& Script, const std::string& Arg, std::string& Output)
{
    return RunPython(Script, std::vector<std::string>{Arg}, Output);
}

// RunPython's output, the script's failure a test failure with that output.
inline std::string Python(const std::string& Script, const std::vector<std::string>& Args)
{
    std::string Out;
    const int Rc = RunPython(Script, Args, Out);
    EXPECT_EQ(Rc, 0) << Out;
    return Out;
}

inline std::string Python(const std::string& Script, const std::string& Arg)
{
    return Python(Script, std::vector<std::string>{Arg});
}

// Every cell xlrd reads, as "sheet cell type value" lines (xlrd's types: 1 text, 2 number,
// 4 boolean, 5 error); xlrd's warnings fail the script.
inline const char* const XlrdCells = R"PY(
import sys, io, xlrd
log = io.StringIO()
b = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=log, verbosity=1)
for s in b.sheets():
    for r in range(s.nrows):
        for c in range(s.ncols):
            v = s.cell(r, c)
            if v.ctype != xlrd.XL_CELL_EMPTY:
                print(s.name, xlrd.cellname(r, c), v.ctype, repr(v.value))
if 'WARNING' in log.getvalue():
    print(log.getvalue()); sys.exit(1)
)PY";

// The start of a script that reads what LibreOffice wrote as flat OpenDocument (ConvertInOffice
// with "fods"): odf_tables(path) gives the tables, odf_cells(table) each cell written as (its
// name such as "B3", its element), a repeated cell once; col(c) names column c (from 0).
inline const std::string OdfReader = R"PY(
import sys
from xml.etree import ElementTree as ET
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
O = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
def col(c):
    s = ''
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s
def odf_tables(path):
    return ET.parse(path).getroot().iter(T + 'table')
def odf_cells(table):
    r = 0
    for row in table.iter(T + 'table-row'):
        c = 0
        for cell in row:
            if cell.tag in (T + 'table-cell', T + 'covered-table-cell'):
                yield '%s%d' % (col(c), r + 1), cell
                c += int(cell.get(T + 'number-columns-repeated', '1'))
        r += int(row.get(T + 'number-rows-repeated', '1'))
)PY";

// Converts Files (names or paths, separated by blanks) with the test process's LibreOffice
// (uitest::OfficeConvert) into Filter ("fods", or a filter with options), writing into OutDir (Dir
// when empty); relative names are read in Dir. True when LibreOffice converted every file.
inline bool ConvertInOffice(const TempDir& Dir, const std::string& Files, const std::string& Filter,
                            const std::string& OutDir = "")
{
    std::vector<std::string> Paths;
    std::istringstream Words(Files);
    for (std::string Word; Words >> Word;)
        Paths.push_back((Dir.Path() / Word).string());
    return uitest::OfficeConvert(Paths, Filter, OutDir.empty() ? Dir.Path().string() : OutDir);
}

// Doc (a compound document) with its "Workbook" stream replaced by Stream.
inline ByteArray WithWorkbookStream(const ByteArray& Doc, const ByteArray& Stream)
{
    TOle2MemoryStream In(Doc), Out;
    {
        TOle2File F(&In);
        F.PrepareForWrite(&Out, u"Workbook", {});
        F.WriteMem(Stream.data(), static_cast<Integer>(Stream.size()));
        F.FinishStream();
    }
    return Out.Bytes();
}

// Calls Visit(Row, Cell) for every cell record of List, row by row, each row in column order.
template <class Fn> void ForEachCell(const TCellList& List, Fn&& Visit)
{
    for (Integer Row = 0; Row < List.Count(); ++Row) {
        TCellRecordList* Cells = List.GetCells(Row);
        if (!Cells)
            continue;
        Integer At;
        Cells->Find(0, At); // sorts the row by column
        for (Integer i = 0; i < Cells->Count(); ++i)
            Visit(Row, *Cells->Items(i));
    }
}

} // namespace xlstest

#include "RudUvud/xlsadapter/BaseRecords.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace xlstest {

// Appends one BIFF record (id, size, data) to a stream of records.
inline void PutRecord(ByteArray& Out, Word Id, const ByteArray& Data)
{
    Out.push_back(static_cast<Byte>(Id));
    Out.push_back(static_cast<Byte>(Id >> 8));
    Out.push_back(static_cast<Byte>(Data.size()));
    Out.push_back(static_cast<Byte>(Data.size() >> 8));
    Out.insert(Out.end(), Data.begin(), Data.end());
}

inline ByteArray Bytes(std::initializer_list<int> L)
{
    ByteArray b;
    for (int v : L)
        b.push_back(static_cast<Byte>(v));
    return b;
}

// A compound document whose "Workbook" stream holds exactly the given bytes (padded with zero
// bytes to the mini-stream cutoff), opened and selected for reading.
struct BiffStream {
    TOle2MemoryStream Doc;
    std::unique_ptr<TOle2File> File;
    Int64 Length;

    explicit BiffStream(const ByteArray& Records, bool Pad = true)
        : Length(static_cast<Int64>(Records.size()))
    {
        ByteArray source = Fixture("xlwt-small.xls");
        TOle2MemoryStream in(source);
        // Four zero bytes after the records: the header after the last record is always read.
        ByteArray padded = Records;
        if (Pad)
            padded.resize(padded.size() + 4, 0);
        {
            TOle2File f(&in);
            f.PrepareForWrite(&Doc, u"Workbook", {});
            f.WriteMem(padded.data(), static_cast<Integer>(padded.size()));
            f.FinishStream();
        }
        Doc.Seek(0);
        File = std::make_unique<TOle2File>(&Doc);
        File->SelectStream(u"Workbook");
    }

    // Every record up to Length, through the factory.
    std::vector<std::unique_ptr<TBaseRecord>> LoadAll()
    {
        std::vector<std::unique_ptr<TBaseRecord>> recs;
        TRecordHeader h;
        ReadRecordHeader(*File, h);
        while (File->Get_Position() - 4 < Length)
            recs.push_back(LoadRecords(*File, h));
        return recs;
    }
};

// Writes records into a fresh "Workbook" stream and returns the stream's bytes.
template <class Fn> ByteArray WriteWorkbook(Fn&& Write)
{
    ByteArray source = Fixture("xlwt-small.xls");
    TOle2MemoryStream in(source), out;
    Int64 written;
    {
        TOle2File f(&in);
        f.PrepareForWrite(&out, u"Workbook", {});
        Write(f);
        written = f.Get_Position();
        f.FinishStream();
    }
    ByteArray all = ReadStream(out.Bytes(), u"Workbook");
    all.resize(static_cast<size_t>(written));
    return all;
}

// The fix-up context for references staying on the sheet being changed.
inline TSheetInfo SameSheet()
{
    TSheetInfo info;
    info.InsSheet = 0;
    info.FormulaSheet = 0;
    return info;
}

// One record of a stream: its id and its data.
struct TRec {
    Word Id;
    ByteArray Data;
};

// Points every BOUNDSHEET at its sheet's BOF again, after records before it changed size.
inline void FixSheetOffsets(std::vector<TRec>& Recs)
{
    std::vector<LongWord> Bofs;
    LongWord At = 0;
    for (const TRec& R : Recs) {
        if (R.Id == 0x0809 && At > 0)
            Bofs.push_back(At);
        At += 4 + static_cast<LongWord>(R.Data.size());
    }
    size_t Next = 0;
    for (TRec& R : Recs)
        if (R.Id == 0x0085 && Next < Bofs.size()) {
            const LongWord V = Bofs[Next++];
            for (int i = 0; i < 4; ++i)
                R.Data[static_cast<size_t>(i)] = static_cast<Byte>(V >> (8 * i));
        }
}

// A stream of records split into its records (up to a zero id or the end), and put together again.
inline std::vector<TRec> Split(const ByteArray& Stream)
{
    std::vector<TRec> out;
    for (size_t at = 0; at + 4 <= Stream.size();) {
        const Word id = GetWord(Stream.data(), static_cast<Integer>(at));
        const Word len = GetWord(Stream.data(), static_cast<Integer>(at + 2));
        if (id == 0)
            break;
        out.push_back({id, ByteArray(Stream.begin() + at + 4, Stream.begin() + at + 4 + len)});
        at += 4 + len;
    }
    return out;
}

inline ByteArray Join(const std::vector<TRec>& Recs)
{
    ByteArray out;
    for (const TRec& r : Recs)
        PutRecord(out, r.Id, r.Data);
    return out;
}

} // namespace xlstest
