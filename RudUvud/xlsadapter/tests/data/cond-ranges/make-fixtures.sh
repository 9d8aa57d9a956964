#!/usr/bin/env bash
# Regenerates the workbook whose one conditional format covers two ranges. Written by LibreOffice
# (package libreoffice-calc-nogui) through its UNO interface. Run it by hand; the tests use the
# committed file.
#   lo-cond-ranges.xls  sheet S: A1:C8 = row*10+column; one conditional format over A1:A3 and
#                       C5:C6 whose rule is A1>12 (relative to A1), style "Good"
set -euo pipefail
cd "$(dirname "$0")"
. ../office.sh
office_python "$PWD/lo-cond-ranges.xls" <<'PY'
from com.sun.star.sheet.ConditionOperator import FORMULA
out = args[0]
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
sheet = doc.Sheets.getByIndex(0)
sheet.Name = "S"
for r in range(8):
    for c in range(3):
        sheet.getCellByPosition(c, r).setValue((r + 1) * 10 + c + 1)
ranges = doc.createInstance("com.sun.star.sheet.SheetCellRanges")
ranges.addRangeAddresses((sheet.getCellRangeByName("A1:A3").RangeAddress,
                          sheet.getCellRangeByName("C5:C6").RangeAddress), False)
cf = ranges.ConditionalFormat
cf.addNew((prop("Operator", FORMULA), prop("Formula1", "A1>12"), prop("StyleName", "Good")))
ranges.ConditionalFormat = cf
doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
doc.close(True)
PY
