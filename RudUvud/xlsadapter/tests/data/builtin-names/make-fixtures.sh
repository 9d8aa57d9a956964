#!/usr/bin/env bash
# Regenerates the workbook whose formulas use built-in names. Written by LibreOffice (package
# libreoffice-calc-nogui) through its UNO interface, with names of one letter that the script then
# marks as built-in names in place (python3-olefile), as a spreadsheet program writes its print
# area, print titles, filter range and criteria. Run it by hand; the tests use the committed file.
#   lo-builtin-names.xls  sheet A: A1:C4 = 1..12, names local to A: Print_Area (A1:B3),
#                 Print_Titles (A1:C1), _FilterDatabase (A1:C4), a workbook name Criteria (A!B2);
#                 A E1 =SUM(Print_Titles)*2, E2 =ROWS(_FilterDatabase), E3 =SUM(Print_Area),
#                 E4 =Criteria*2; sheet B: A1 =Criteria+1.
#                 LibreOffice shows these names as Excel_BuiltIn_Print_Area and so on.
set -euo pipefail
cd "$(dirname "$0")"
. ../office.sh
office_python "$work/made.xls" <<'PY'
from com.sun.star.table import CellAddress
out = args[0]
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
a = doc.Sheets.getByIndex(0)
a.Name = "A"
doc.Sheets.insertNewByName("B", 1)
for r in range(4):
    for c in range(3):
        a.getCellByPosition(c, r).setValue(r * 3 + c + 1)
here = CellAddress(0, 0, 0)
a.NamedRanges.addNewByName("P", "$A.$A$1:$B$3", here, 0)
a.NamedRanges.addNewByName("T", "$A.$A$1:$C$1", here, 0)
a.NamedRanges.addNewByName("F", "$A.$A$1:$C$4", here, 0)
doc.NamedRanges.addNewByName("K", "$A.$B$2", here, 0)
a.getCellByPosition(4, 0).setFormula("=SUM(T)*2")
a.getCellByPosition(4, 1).setFormula("=ROWS(F)")
a.getCellByPosition(4, 2).setFormula("=SUM(P)")
a.getCellByPosition(4, 3).setFormula("=K*2")
doc.Sheets.getByIndex(1).getCellByPosition(0, 0).setFormula("=K+1")
doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
doc.close(True)
PY
# A NAME record: options (bit 5: built-in), shortcut, name length, ..., the name's option byte at 14
# and its characters from 15. A built-in name is one character, its code: the record keeps its size.
/usr/bin/python3 - "$work/made.xls" lo-builtin-names.xls <<'PY'
import olefile, shutil, struct, sys
src, dst = sys.argv[1:3]
codes = {b'P': 0x06, b'T': 0x07, b'F': 0x0D, b'K': 0x05}
o = olefile.OleFileIO(src)
wb = bytearray(o.openstream('Workbook').read())
o.close()
pos = 0
while pos + 4 <= len(wb):
    rid, size = struct.unpack_from('<HH', wb, pos)
    b = pos + 4
    if rid == 0x18 and wb[b + 3] == 1 and wb[b + 14] == 0 and bytes(wb[b + 15:b + 16]) in codes:
        struct.pack_into('<H', wb, b, struct.unpack_from('<H', wb, b)[0] | 0x20)
        wb[b + 15] = codes[bytes(wb[b + 15:b + 16])]
    pos += 4 + size
shutil.copyfile(src, dst)
o = olefile.OleFileIO(dst, write_mode=True)
o.write_stream('Workbook', bytes(wb))
o.close()
PY
