#!/usr/bin/env python3
"""Regenerates the workbook whose names and chart data ranges must follow row and column edits,
and LibreOffice's own edits of it. Written by LibreOffice (packages libreoffice-calc-nogui and
python3-uno) through its UNO interface. Run it by hand; the tests use the committed files.

  lo-charts.xls       sheet Data: A1:D12 numbers; sheet Other: A1 =SUM(Data!B2:B5); names
                      Prices = Data!$A$3:$A$7, Rate = Data!$B$4, Band = Data!$C$2:$D$9,
                      Cols = Data!$B$1:$C$12; a chart on Data plotting A3:B8 and D6:D11, a chart on
                      Other plotting Data!C2:C12
  lo-charts-insrows.xls, -delrows.xls, -inscols.xls, -delcols.xls
                      LibreOffice's edit of lo-charts.xls: two rows inserted before row 2, rows
                      3-5 deleted, a column inserted before C, column B deleted (all on Data)

Its "Workbook" stream, with eight edit bytes that make those edits among others, seeds the fuzz
target that edits and saves workbooks (fuzz/corpus/fuzz_xls_edit/lo-charts.bin).
"""
import os
import shutil
import subprocess
import tempfile
import time

import olefile
import uno
from com.sun.star.awt import Rectangle
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellAddress, CellRangeAddress

here = os.path.dirname(os.path.abspath(__file__))


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(600):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            time.sleep(0.1)
    raise SystemExit("soffice did not start")


def save(doc, path):
    doc.storeToURL(uno.systemPathToFileUrl(path), (prop("FilterName", "MS Excel 97"),))


def make(desktop, path):
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
    sheets = doc.Sheets
    sheets.getByIndex(0).Name = "Data"
    sheets.insertNewByName("Other", 1)
    data = sheets.getByName("Data")
    for r in range(12):
        for c in range(4):
            data.getCellByPosition(c, r).Value = (r + 1) * (c + 2)
    other = sheets.getByName("Other")
    other.getCellByPosition(0, 0).Formula = "=SUM($Data.B2:B5)"
    for name, ref in (("Prices", "$Data.$A$3:$A$7"), ("Rate", "$Data.$B$4"), ("Band", "$Data.$C$2:$D$9"),
                      ("Cols", "$Data.$B$1:$C$12")):
        doc.NamedRanges.addNewByName(name, ref, CellAddress(0, 0, 0), 0)
    data.Charts.addNewByName("OwnData", Rectangle(6000, 500, 8000, 5000),
                             (CellRangeAddress(0, 0, 2, 1, 7), CellRangeAddress(0, 3, 5, 3, 10)), False, False)
    other.Charts.addNewByName("DataFromOther", Rectangle(6000, 6000, 8000, 5000),
                              (CellRangeAddress(0, 2, 1, 2, 11),), False, False)
    save(doc, path)
    doc.close(True)


def edit(desktop, src, dst, what, first, count):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (prop("Hidden", True),))
    sheet = doc.Sheets.getByName("Data")
    lines = sheet.Rows if what.endswith("rows") else sheet.Columns
    if what.startswith("ins"):
        lines.insertByIndex(first, count)
    else:
        lines.removeByIndex(first, count)
    save(doc, dst)
    doc.close(True)


def seed(path, out):
    stream = olefile.OleFileIO(path).openstream("Workbook").read()
    # The target's edits are the last eight bytes mixed with a digest of the stream before them.
    h = 1469598103934665603
    for b in stream:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    ops = [0x15, 0x36, 0x28, 0x19, 0x26, 0x04, 0x0C, 0x76]
    tail = bytes(op ^ ((h >> (8 * i)) & 0xFF) for i, op in enumerate(ops))
    with open(out, "wb") as f:
        f.write(stream + tail)


work = tempfile.mkdtemp()
pipe = "drawmere-chart-edits-%d" % os.getpid()
office = subprocess.Popen(["soffice", "-env:UserInstallation=file://%s/profile" % work, "--headless",
                           "--invisible", "--norestore", "--accept=pipe,name=%s;urp;" % pipe],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    context = connect(pipe)
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    book = os.path.join(here, "lo-charts.xls")
    make(desktop, book)
    for what, first, count in (("insrows", 1, 2), ("delrows", 2, 3), ("inscols", 2, 1), ("delcols", 1, 1)):
        edit(desktop, book, os.path.join(here, "lo-charts-%s.xls" % what), what, first, count)
    seed(book, os.path.join(here, "..", "..", "..", "..", "..", "fuzz", "corpus", "fuzz_xls_edit", "lo-charts.bin"))
    desktop.terminate()
finally:
    office.wait()
    shutil.rmtree(work, ignore_errors=True)
