#!/usr/bin/env bash
# Regenerates the workbooks whose sheets are deleted one by one while every other formula must read
# as before. Written by LibreOffice (package libreoffice-calc-nogui) from flat ODF sheets. Run it
# by hand; the tests use the committed files.
#   lo-names.xls  sheet A: A1 = 1, B1 = 2, a print area A1:B2, a name Loc local to A (A1) and
#                 A2 =Loc*3; sheet B: F1:F4 = 50, 30, 20, 10, workbook names Prices (B!F1:F3) and
#                 Rate (B!F4), C1 =SUM(Prices), C2 =Rate*2, C3 =SUM(Prices)+Rate, a name Loc
#                 local to B (F1) and C4 =Loc+1, a print area A1:F4; sheet C: A1 =SUM(Prices)*2,
#                 A2 =Rate, a name Here local to C (B1 = 7) and A3 =Here+1, A4 =B!F2
#   lo-lists.xls  sheets A, B, C, D (D hidden) whose A1 hold 1, 10, 100, 1000 and whose formulas
#                 refer to each other sheet, alone and as ends and insides of 3-D ranges, directly
#                 and through a workbook name Span (A:C!A1) and a name Near local to D (B!A1);
#                 B1 of each sheet in a font, number format and XF of its own.
#   lo-lists.deleted.txt  LibreOffice's own deletion of each sheet of lo-lists.xls in turn, as
#                 "deleted sheet, cell, formula, text shown" lines.
set -euo pipefail
cd "$(dirname "$0")"
. ../office.sh

head='<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
num() { echo "<table:table-cell office:value-type=\"float\" office:value=\"$1\"/>"; }
fml() { echo "<table:table-cell table:formula=\"of:=$1\"/>"; }
empty='<table:table-cell/>'
local() { echo "<table:named-expressions><table:named-range table:name=\"$1\" table:base-cell-address=\"$2\" table:cell-range-address=\"$3\"/></table:named-expressions>"; }

cat >"$work/lo-names.fods" <<XML
$head
<office:body><office:spreadsheet>
<table:table table:name="A" table:print-ranges="\$A.\$A\$1:.\$B\$2">
  <table:table-row>$(num 1)$(num 2)</table:table-row>
  <table:table-row>$(fml 'Loc*3')</table:table-row>
  $(local Loc '$A.$A$1' '$A.$A$1')
</table:table>
<table:table table:name="B" table:print-ranges="\$B.\$A\$1:.\$F\$4">
  <table:table-row>$empty$empty$(fml 'SUM(Prices)')$empty$empty$(num 50)</table:table-row>
  <table:table-row>$empty$empty$(fml 'Rate*2')$empty$empty$(num 30)</table:table-row>
  <table:table-row>$empty$empty$(fml 'SUM(Prices)+Rate')$empty$empty$(num 20)</table:table-row>
  <table:table-row>$empty$empty$(fml 'Loc+1')$empty$empty$(num 10)</table:table-row>
  $(local Loc '$B.$A$1' '$B.$F$1')
</table:table>
<table:table table:name="C">
  <table:table-row>$(fml 'SUM(Prices)*2')$(num 7)</table:table-row>
  <table:table-row>$(fml 'Rate')</table:table-row>
  <table:table-row>$(fml 'Here+1')</table:table-row>
  <table:table-row>$(fml '[$B.F2]')</table:table-row>
  $(local Here '$C.$A$1' '$C.$B$1')
</table:table>
<table:named-expressions>
  <table:named-range table:name="Prices" table:base-cell-address="\$B.\$A\$1" table:cell-range-address="\$B.\$F\$1:.\$F\$3"/>
  <table:named-range table:name="Rate" table:base-cell-address="\$B.\$A\$1" table:cell-range-address="\$B.\$F\$4"/>
</table:named-expressions>
</office:spreadsheet></office:body></office:document>
XML

snum() { echo "<table:table-cell table:style-name=\"$2\" office:value-type=\"float\" office:value=\"$1\"/>"; }
sfml() { echo "<table:table-cell table:style-name=\"$2\" table:formula=\"of:=$1\"/>"; }

cat >"$work/lo-lists.fods" <<XML
$head
<office:automatic-styles>
  <number:number-style style:name="N3"><number:number number:decimal-places="3" number:min-decimal-places="3" number:min-integer-digits="1"/></number:number-style>
  <number:number-style style:name="NG"><number:number number:decimal-places="1" number:min-decimal-places="1" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <number:percentage-style style:name="NP"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
  <number:number-style style:name="NE"><number:scientific-number number:decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2"/></number:number-style>
  <style:style style:name="ceA" style:family="table-cell" style:data-style-name="N3"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="ceB" style:family="table-cell" style:data-style-name="NG"><style:text-properties fo:font-style="italic" fo:font-size="14pt"/></style:style>
  <style:style style:name="ceC" style:family="table-cell" style:data-style-name="NP"><style:text-properties style:font-name="Courier New" fo:font-size="9pt"/></style:style>
  <style:style style:name="ceD" style:family="table-cell" style:data-style-name="NE"><style:text-properties fo:font-size="18pt" fo:font-weight="bold"/></style:style>
  <style:style style:name="hidden" style:family="table"><style:table-properties table:display="false"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="A">
  <table:table-row>$(num 1)$(snum 2 ceA)</table:table-row>
  <table:table-row>$(sfml 'SUM([$B.A1:$C.A1])' ceA)</table:table-row>
  <table:table-row>$(fml '[$D.A1]-[$B.A1]')</table:table-row>
  <table:table-row>$(fml 'SUM(Span)+B1')</table:table-row>
</table:table>
<table:table table:name="B">
  <table:table-row>$(num 10)$(snum 1234.56 ceB)</table:table-row>
  <table:table-row>$(sfml '[$A.A1]+[$C.A1]' ceB)</table:table-row>
  <table:table-row>$(fml 'SUM([$A.A1:$D.A1])')</table:table-row>
  <table:table-row>$(fml 'B1*2')</table:table-row>
</table:table>
<table:table table:name="C">
  <table:table-row>$(num 100)$(snum 0.1234 ceC)</table:table-row>
  <table:table-row>$(sfml '[$D.A1]*2' ceC)</table:table-row>
  <table:table-row>$(fml 'SUM(Span)')</table:table-row>
  <table:table-row>$(fml 'SUM([$B.A1:$D.A1])')</table:table-row>
  <table:table-row>$(fml 'SUM([$A.B1:$B.B1])')</table:table-row>
</table:table>
<table:table table:name="D" table:style-name="hidden">
  <table:table-row>$(num 1000)$(snum 123456 ceD)</table:table-row>
  <table:table-row>$(sfml 'SUM([$A.A1:$C.A1])' ceD)</table:table-row>
  <table:table-row>$(fml '[$B.A1]+Near')</table:table-row>
  <table:table-row>$(fml '[$A.B1]+[$C.B1]')</table:table-row>
  $(local Near '$D.$A$1' '$B.$A$1')
</table:table>
<table:named-expressions>
  <table:named-range table:name="Span" table:base-cell-address="\$A.\$A\$1" table:cell-range-address="\$A.\$A\$1:\$C.\$A\$1"/>
</table:named-expressions>
</office:spreadsheet></office:body></office:document>
XML

# LibreOffice converts both books (through its UNO interface), then deletes each sheet of
# lo-lists.xls itself; what it keeps of every other cell, its formula and the text it shows, is
# what the engine's deletion must give.
office_python "$work" "$PWD" >lo-lists.deleted.txt <<'PY'
from xml.etree import ElementTree as ET
work, here = args
for name in ("lo-names", "lo-lists"):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl("%s/%s.fods" % (work, name)), "_blank", 0,
                                       (prop("Hidden", True),))
    doc.storeToURL(uno.systemPathToFileUrl("%s/%s.xls" % (here, name)), (prop("FilterName", "MS Excel 97"),))
    doc.close(True)
book = here + "/lo-lists.xls"
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
X = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'
for gone in "ABCD":
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(book), "_blank", 0, (prop("Hidden", True),))
    doc.Sheets.removeByName(gone)
    out = "%s/without-%s.fods" % (work, gone)
    doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "OpenDocument Spreadsheet Flat XML"),))
    doc.close(True)
    for t in ET.parse(out).getroot().iter(T + 'table'):
        r = 0
        for row in t.iter(T + 'table-row'):
            c = 0
            for cell in row:
                if cell.tag in (T + 'table-cell', T + 'covered-table-cell'):
                    p = cell.find(X + 'p')
                    if cell.get(T + 'formula') or p is not None:
                        shown = ''.join(p.itertext()) if p is not None else ''
                        print('%s\t%s!%s%d\t%s\t%s' % (gone, t.get(T + 'name'), chr(65 + c), r + 1,
                                                       cell.get(T + 'formula', '-'), shown))
                    c += int(cell.get(T + 'number-columns-repeated', '1'))
            r += int(row.get(T + 'number-rows-repeated', '1'))
PY
# The "Workbook" stream of lo-names.xls seeds the fuzz target that edits and saves workbooks.
/usr/bin/python3 - <<'PY'
import olefile
data = olefile.OleFileIO("lo-names.xls").openstream("Workbook").read()
with open("../../../../../fuzz/corpus/fuzz_xls_edit/lo-names.bin", "wb") as f:
    f.write(data)
PY
