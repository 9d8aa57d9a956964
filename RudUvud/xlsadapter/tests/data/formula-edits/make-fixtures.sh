#!/usr/bin/env bash
# Regenerates the workbooks whose formulas edits must keep right. Written by LibreOffice (package
# libreoffice-calc-nogui) from flat ODF sheets, with every formula's result computed. Run it by
# hand; the tests use the committed files.
#   lo-arrays.xls   the smallest workbook with array formulas that row and column edits must move
#                   whole: A1:A3 hold 1, 2, 3; B1:B3 is the array {=A1:A3*10}; D1:E1 is the
#                   array {=TRANSPOSE(A1:A2)}
#   lo-results.xls  formulas on three sheets: One has A1 = 2, B1 =A1*3, C1 =1+2; Two has A1 = 5,
#                   B1 =A1+1, C1 =One!B1; Three has A1 =Two!C1*2 and B1 =Two!B1
#   lo-cached.xls   results that come through arrays and names: A1:A3 = 1, 2, 3, B1:B3 = 4, 5, 6,
#                   C1 {=SUM(A1:A3*B1:B3)} (32), D1:D2 {=A1:A2*10}, E1 = 820 named Total, E2
#                   =Total*2, F1:F3 = 50, 40, 47.5 named Data, E3 =SUM(Data)
#   lo-cuts.xls     edits that would cut arrays: sheet Cut has A1:A2 = 1, 2, B1:B2 {=A1:A2*10},
#                   texts in C1, C2 and A3; sheet Wide has A1:B1 = 1, 2, A2:B2 {=A1:B1*10} and a
#                   text in D2; sheet Rows has A1:A4 = 1..4 and in each row =A1+1, =A1*2,
#                   =B1+C1, =SUM($A$1:A1)
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/lo-arrays.fods" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Arrays">
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>
    <table:table-cell table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="3" table:formula="of:=[.A1:.A3]*10"/>
    <table:table-cell/>
    <table:table-cell table:number-matrix-columns-spanned="2" table:number-matrix-rows-spanned="1" table:formula="of:=TRANSPOSE([.A1:.A2])"/>
  </table:table-row>
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
  </table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
XML
cat >"$work/lo-results.fods" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="One">
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
    <table:table-cell table:formula="of:=[.A1]*3"/>
    <table:table-cell table:formula="of:=1+2"/>
  </table:table-row>
</table:table>
<table:table table:name="Two">
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>
    <table:table-cell table:formula="of:=[.A1]+1"/>
    <table:table-cell table:formula="of:=[$One.B1]"/>
  </table:table-row>
</table:table>
<table:table table:name="Three">
  <table:table-row>
    <table:table-cell table:formula="of:=[$Two.C1]*2"/>
    <table:table-cell table:formula="of:=[$Two.B1]"/>
  </table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
XML
cat >"$work/lo-cached.fods" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Cached">
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="1"/>
    <table:table-cell office:value-type="float" office:value="4"/>
    <table:table-cell table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="1" table:formula="of:=SUM([.A1:.A3]*[.B1:.B3])"/>
    <table:table-cell table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="2" table:formula="of:=[.A1:.A2]*10"/>
    <table:table-cell office:value-type="float" office:value="820"/>
    <table:table-cell office:value-type="float" office:value="50"/>
  </table:table-row>
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="2"/>
    <table:table-cell office:value-type="float" office:value="5"/>
    <table:table-cell/>
    <table:table-cell/>
    <table:table-cell table:formula="of:=Total*2"/>
    <table:table-cell office:value-type="float" office:value="40"/>
  </table:table-row>
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="3"/>
    <table:table-cell office:value-type="float" office:value="6"/>
    <table:table-cell/>
    <table:table-cell/>
    <table:table-cell table:formula="of:=SUM(Data)"/>
    <table:table-cell office:value-type="float" office:value="47.5"/>
  </table:table-row>
</table:table>
<table:named-expressions>
  <table:named-range table:name="Total" table:base-cell-address="$Cached.$A$1" table:cell-range-address="$Cached.$E$1"/>
  <table:named-range table:name="Data" table:base-cell-address="$Cached.$A$1" table:cell-range-address="$Cached.$F$1:.$F$3"/>
</table:named-expressions>
</office:spreadsheet></office:body></office:document>
XML
cat >"$work/lo-cuts.fods" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Cut">
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="1"/>
    <table:table-cell table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="2" table:formula="of:=[.A1:.A2]*10"/>
    <table:table-cell office:value-type="string"><text:p>keep C1</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="2"/>
    <table:table-cell/>
    <table:table-cell office:value-type="string"><text:p>keep C2</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
    <table:table-cell office:value-type="string"><text:p>keep A3</text:p></table:table-cell>
  </table:table-row>
</table:table>
<table:table table:name="Wide">
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="1"/>
    <table:table-cell office:value-type="float" office:value="2"/>
  </table:table-row>
  <table:table-row>
    <table:table-cell table:number-matrix-columns-spanned="2" table:number-matrix-rows-spanned="1" table:formula="of:=[.A1:.B1]*10"/>
    <table:table-cell/>
    <table:table-cell/>
    <table:table-cell office:value-type="string"><text:p>keep D2</text:p></table:table-cell>
  </table:table-row>
</table:table>
<table:table table:name="Rows">
XML
for r in 1 2 3 4; do
    cat >>"$work/lo-cuts.fods" <<XML
  <table:table-row>
    <table:table-cell office:value-type="float" office:value="$r"/>
    <table:table-cell table:formula="of:=[.A$r]+1"/>
    <table:table-cell table:formula="of:=[.A$r]*2"/>
    <table:table-cell table:formula="of:=[.B$r]+[.C$r]"/>
    <table:table-cell table:formula="of:=SUM([.\$A\$1:.A$r])"/>
  </table:table-row>
XML
done
cat >>"$work/lo-cuts.fods" <<'XML'
</table:table>
</office:spreadsheet></office:body></office:document>
XML
for name in lo-arrays lo-results lo-cached lo-cuts; do
    soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
        --convert-to xls:"MS Excel 97" --outdir "$work" "$work/$name.fods" >/dev/null 2>&1
    cp "$work/$name.xls" "$name.xls"
done
# Their "Workbook" streams seed the fuzz target that edits and saves workbooks.
/usr/bin/python3 - <<'PY'
import olefile
for name in ("lo-arrays", "lo-results", "lo-cached", "lo-cuts"):
    data = olefile.OleFileIO(name + ".xls").openstream("Workbook").read()
    with open("../../../../../fuzz/corpus/fuzz_xls_edit/" + name + ".bin", "wb") as f:
        f.write(data)
PY
