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

} // namespace xlstest
