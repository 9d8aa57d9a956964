#pragma once

#include "XlsTestSupport.h"

#include <functional>

namespace xlstest {

// data/sheet-deletes/lo-names.xls, a LibreOffice-made book with print areas on sheets A and B and
// names used by B's formulas, with the FORMULA record of B!C2 (=Rate*2) changed by Patch (the
// sheet offsets follow a change of its size).
inline ByteArray LoNamesWithC2(const std::function<void(TRec&)>& Patch)
{
    const ByteArray Doc = Fixture("sheet-deletes/lo-names.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    Integer Sheet = -1, Patched = 0;
    for (TRec& R : Recs) {
        if (R.Id == 0x0809 && R.Data.size() >= 4 && GetWord(R.Data.data(), 2) == 0x0010)
            ++Sheet; // a worksheet's BOF
        if (R.Id == 0x0006 && Sheet == 1 && R.Data.size() > 26 && GetWord(R.Data.data(), 0) == 1 &&
            GetWord(R.Data.data(), 2) == 2) {
            Patch(R);
            ++Patched;
        }
    }
    EXPECT_EQ(Patched, 1);
    FixSheetOffsets(Recs);
    return WithWorkbookStream(Doc, Join(Recs));
}

// lo-names.xls with the name token of B!C2 pointing at name Index (from 1).
inline ByteArray LoNamesWithNameIndex(Word Index)
{
    return LoNamesWithC2([Index](TRec& R) {
        ASSERT_EQ(R.Data[22] & 0x1F, 0x03) << "B!C2 starts with a name token";
        R.Data[23] = static_cast<Byte>(Index & 0xFF);
        R.Data[24] = static_cast<Byte>(Index >> 8);
    });
}

} // namespace xlstest
