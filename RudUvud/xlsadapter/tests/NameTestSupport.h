#pragma once

// Helpers of the defined-name tests: books of named sheets, names added by text and scope, and the
// FORMULA records of a saved Workbook stream.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xlstest {

// A new book of as many sheets as Sheets names, named so (an empty name keeps the sheet's own), the
// first one active.
inline void NewBookOfSheets(TXLSFile& F, const std::vector<std::u16string>& Sheets)
{
    F.Connect();
    F.NewFile(static_cast<Integer>(Sheets.size()));
    for (size_t s = 0; s < Sheets.size(); ++s)
        if (!Sheets[s].empty()) {
            F.SetActiveSheet(static_cast<Integer>(s) + 1);
            F.SetActiveSheetName(Sheets[s]);
        }
    F.SetActiveSheet(1);
}

// Local: 0 for a workbook-wide name, else the sheet (from 1).
inline void AddName(TXLSFile& F, const std::string& Name, const std::string& RefersTo, Integer Local)
{
    TXlsNamedRange N;
    N.RangeName = Name;
    N.RefersTo = RefersTo;
    N.LocalSheet = Local;
    F.AddRange(N);
}

// The FORMULA record at (Row, Col) (0-based) of sheet Sheet (0-based); null when there is none.
inline TRec* FormulaAt(std::vector<TRec>& Recs, Integer Sheet, Word Row, Word Col)
{
    Integer At = -1;
    for (TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++At;
        if (R.Id == 0x0006 && At == Sheet && R.Data.size() > 22 && GetWord(R.Data.data(), 0) == Row &&
            GetWord(R.Data.data(), 2) == Col)
            return &R;
    }
    return nullptr;
}

// The tokens (with their size word) of that formula; empty when there is none.
inline ByteArray TokensAt(std::vector<TRec> Recs, Integer Sheet, Word Row, Word Col)
{
    const TRec* R = FormulaAt(Recs, Sheet, Row, Col);
    return R ? ByteArray(R->Data.begin() + 20, R->Data.end()) : ByteArray();
}

// The same in a saved book.
inline ByteArray TokensAt(const ByteArray& Doc, Integer Sheet, Word Row, Word Col)
{
    return TokensAt(Split(ReadStream(Doc, u"Workbook")), Sheet, Row, Col);
}

// Turns the 3-D reference that starts that formula into a NAMEX token of the same EXTERNSHEET entry
// and class, reaching the name at Index (from 1).
inline void ReachThroughNameX(std::vector<TRec>& Recs, Integer Sheet, Word Row, Word Col, Word Index)
{
    TRec* R = FormulaAt(Recs, Sheet, Row, Col);
    ASSERT_NE(R, nullptr) << "no formula there";
    ASSERT_GE(R->Data.size(), 29u);
    Byte* T = R->Data.data() + 22;
    ASSERT_EQ(T[0] & 0x1F, 0x1A) << "a 3-D reference first";
    T[0] = static_cast<Byte>(T[0] - 1); // ptgRef3d to ptgNameX, its class kept
    T[3] = static_cast<Byte>(Index);
    T[4] = static_cast<Byte>(Index >> 8);
    T[5] = T[6] = 0;
}

} // namespace xlstest
