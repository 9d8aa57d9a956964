#!/usr/bin/env bash
# Regenerates the workbook whose form controls are tied to cells. Written by LibreOffice (package
# libreoffice-calc-nogui) through its UNO interface. Run it by hand; the tests use the committed
# file.
#   lo-controls.xls  sheet Data: B2 = 1, E1:E3 = x, y, z; a check box whose linked cell is B2 and
#                    a list box whose linked cell is C3 and whose entries come from E1:E3
set -euo pipefail
cd "$(dirname "$0")"
. ../office.sh
office_python "$PWD/lo-controls.xls" <<'PY'
from com.sun.star.awt import Point, Size
from com.sun.star.table import CellAddress, CellRangeAddress
out = args[0]
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
sheet = doc.Sheets.getByIndex(0)
sheet.Name = "Data"
sheet.getCellByPosition(1, 1).setValue(1)
for r in range(3):
    sheet.getCellByPosition(4, r).setString("xyz"[r])
def control(kind, y, col, row, source=None):
    shape = doc.createInstance("com.sun.star.drawing.ControlShape")
    shape.Position, shape.Size = Point(4000, y), Size(3000, 800)
    model = doc.createInstance("com.sun.star.form.component." + kind)
    shape.Control = model
    sheet.DrawPage.add(shape)
    model.setValueBinding(doc.createInstanceWithArguments(
        "com.sun.star.table.CellValueBinding", (named("BoundCell", CellAddress(0, col, row)),)))
    if source:
        model.setListEntrySource(doc.createInstanceWithArguments(
            "com.sun.star.table.CellRangeListSource", (named("CellRange", CellRangeAddress(0, *source)),)))
control("CheckBox", 4000, 1, 1)
control("ListBox", 6000, 2, 2, (4, 0, 4, 2))
doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
doc.close(True)
PY
