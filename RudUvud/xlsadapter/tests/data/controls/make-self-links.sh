#!/usr/bin/env bash
# Regenerates the workbook whose form controls reach cells of their own sheet through 3-D
# references, and LibreOffice's own copies of its sheet. Written by LibreOffice (package
# libreoffice-calc-nogui) through its UNO interface; the script then writes two of the controls'
# plain references as 3-D references into their own sheet, as other writers do (python3-olefile
# reads the file, the Workbook stream goes into a new compound document). Run it by hand; the
# tests use the committed files.
#   lo-self-links.xls  sheet Other: A1 =Data!B2, B2 = 5, A3:J30 = numbers; sheet Data: B2 = 1,
#                 E1:E3 = x, y, z and four controls: a check box linked to Data!B2 (3-D), a check
#                 box linked to Other!B2, a list box linked to Data!C3 (3-D) listing Data!E1:E3
#                 (3-D), a list box linked to D3 listing E1:E3 (plain references)
#   lo-self-links.copied.txt  LibreOffice's own copy of sheet Data, named Copy and put first and
#                 last in turn, as "place, sheet, linked cell, list source" lines of every control
set -euo pipefail
cd "$(dirname "$0")"
. ../office.sh
# The first and third controls' plain references become 3-D references through the EXTERNSHEET
# entry of sheet Data (the last sheet, so that no offset after its drawing moves).
cat >"$work/three-d.py" <<'PY'
import olefile, struct, sys
src, dst = sys.argv[1:3]
o = olefile.OleFileIO(src)
wb = o.openstream('Workbook').read()
o.close()
records, pos = [], 0
while pos + 4 <= len(wb):
    rid, size = struct.unpack_from('<HH', wb, pos)
    records.append([rid, bytearray(wb[pos + 4:pos + 4 + size])])
    pos += 4 + size
xti = None
for rid, body in records:
    if rid == 0x17:
        for i in range(struct.unpack_from('<H', body, 0)[0]):
            book, first, last = struct.unpack_from('<HHH', body, 2 + 6 * i)
            if first == last == 1:
                xti = i
assert xti is not None
def formula(f):
    # Token size, four unused bytes, the tokens, a pad byte to an even size.
    cce = struct.unpack_from('<H', f, 0)[0]
    tok = f[6:6 + cce]
    assert tok[0] in (0x24, 0x25)
    tok = bytes([tok[0] + 0x16]) + struct.pack('<H', xti) + tok[1:]
    f = struct.pack('<H', len(tok)) + f[2:6] + tok
    return f + b'\0' * (len(f) % 2)
def three_d(body):
    out, p = bytearray(), 0
    while p + 4 <= len(body):
        ft, size = struct.unpack_from('<HH', body, p)
        sub = bytes(body[p + 4:p + 4 + size])
        if ft in (0x0E, 0x14):
            sub = formula(sub)
        elif ft == 0x13:  # the formula's size first, the list's data after it
            cb = struct.unpack_from('<H', sub, 0)[0]
            f = formula(sub[2:2 + cb])
            sub = struct.pack('<H', len(f)) + f + sub[2 + cb:]
        out += struct.pack('<HH', ft, len(sub)) + sub
        if ft == 0:
            return bytes(out + body[p + 4 + size:])
        p += 4 + size
    return bytes(out)
sheet, obj = -1, 0
for r in records:
    if r[0] == 0x0809:
        sheet += 1
    if r[0] == 0x5D and sheet == 2:
        obj += 1
        if obj in (1, 3):
            r[1] = bytearray(three_d(r[1]))
stream = b''.join(struct.pack('<HH', rid, len(body)) + bytes(body) for rid, body in records)
assert len(stream) >= 4096  # no short-stream container needed
# A compound document of one stream: the stream's sectors, one directory sector, the FAT.
S, END, FREE, FATSECT = 512, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
n = -(-len(stream) // S)
nfat = 1
while (n + 1 + nfat) > nfat * (S // 4):
    nfat += 1
fat = [i + 1 for i in range(n - 1)] + [END, END] + [FATSECT] * nfat
fat += [FREE] * (nfat * (S // 4) - len(fat))
def entry(name, kind, child, start, size):
    raw = name.encode('utf-16-le')
    e = raw + b'\0' * (64 - len(raw))
    e += struct.pack('<HBB', len(raw) + 2 if name else 0, kind, 1)
    e += struct.pack('<III', FREE, FREE, child) + b'\0' * 16 + struct.pack('<I', 0) + b'\0' * 16
    return e + struct.pack('<III', start, size, 0)
directory = entry('Root Entry', 5, 1, END, 0) + entry('Workbook', 2, FREE, 0, len(stream))
directory += entry('', 0, FREE, 0, 0) * 2
head = bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6)
head += b'\0' * 6 + struct.pack('<IIIIIIIII', 0, nfat, n, 0, 4096, END, 0, END, 0)
head += b''.join(struct.pack('<I', n + 1 + i) for i in range(nfat)) + struct.pack('<I', FREE) * (109 - nfat)
body = stream + b'\0' * (n * S - len(stream)) + directory
body += b''.join(struct.pack('<I', x) for x in fat)
open(dst, 'wb').write(head + body)
PY
office_python "$work/made.xls" "$work/three-d.py" "$PWD/lo-self-links.xls" "$work" \
    >lo-self-links.copied.txt <<'PY'
import subprocess, sys
from com.sun.star.awt import Point, Size
from com.sun.star.table import CellAddress, CellRangeAddress
from xml.etree import ElementTree as ET
out, patch, book, work = args
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
other = doc.Sheets.getByIndex(0)
other.Name = "Other"
doc.Sheets.insertNewByName("Data", 1)
data = doc.Sheets.getByIndex(1)
other.getCellByPosition(0, 0).setFormula("=$Data.B2")
other.getCellByPosition(1, 1).setValue(5)
for r in range(2, 30):
    for c in range(10):
        other.getCellByPosition(c, r).setValue(r * 10 + c + 0.5)
data.getCellByPosition(1, 1).setValue(1)
for r in range(3):
    data.getCellByPosition(4, r).setString("xyz"[r])
def control(kind, y, cell, source=None):
    shape = doc.createInstance("com.sun.star.drawing.ControlShape")
    shape.Position, shape.Size = Point(6000, y), Size(3000, 800)
    model = doc.createInstance("com.sun.star.form.component." + kind)
    shape.Control = model
    data.DrawPage.add(shape)
    model.setValueBinding(doc.createInstanceWithArguments(
        "com.sun.star.table.CellValueBinding", (named("BoundCell", CellAddress(*cell)),)))
    if source:
        model.setListEntrySource(doc.createInstanceWithArguments(
            "com.sun.star.table.CellRangeListSource", (named("CellRange", CellRangeAddress(*source)),)))
control("CheckBox", 4000, (1, 1, 1))
control("CheckBox", 5000, (0, 1, 1))
control("ListBox", 6000, (1, 2, 2), (1, 4, 0, 4, 2))
control("ListBox", 7000, (1, 3, 2), (1, 4, 0, 4, 2))
doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
doc.close(True)
subprocess.run([sys.executable, patch, out, book], check=True)
F = '{urn:oasis:names:tc:opendocument:xmlns:form:1.0}'
D = '{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}'
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
X = '{http://www.w3.org/XML/1998/namespace}'
for place in ('first', 'last'):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(book), "_blank", 0, (prop("Hidden", True),))
    doc.Sheets.copyByName("Data", "Copy", 0 if place == 'first' else doc.Sheets.Count)
    out = "%s/%s.fods" % (work, place)
    doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "OpenDocument Spreadsheet Flat XML"),))
    doc.close(True)
    root = ET.parse(out).getroot()
    controls = {e.get(X + 'id') or e.get(F + 'id'): e for e in root.iter() if e.get(F + 'control-implementation')}
    for t in root.iter(T + 'table'):
        for shape in t.iter(D + 'control'):
            c = controls[shape.get(D + 'control')]
            print(place, t.get(T + 'name'), c.get(F + 'linked-cell'), c.get(F + 'source-cell-range', '-'))
PY
