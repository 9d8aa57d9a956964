#pragma once

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

namespace xlstest {

// The bytes a workbook's Save writes, through a memory stream.
inline ByteArray SaveToBytes(TXLSFile& F)
{
    TMemoryStream M;
    F.Save(false, "", nullptr, nullptr, &M);
    const Byte* P = static_cast<const Byte*>(M.Memory());
    return ByteArray(P, P + M.Size());
}

// Connects F and reads into it the workbook Doc (a compound document in memory); a Sheet from 1
// is then made the active one.
inline void OpenBytes(TXLSFile& F, const ByteArray& Doc, Integer Sheet = 0)
{
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F.Connect();
    F.LoadFromStream(&M);
    if (Sheet > 0)
        F.SetActiveSheet(Sheet);
}

} // namespace xlstest
