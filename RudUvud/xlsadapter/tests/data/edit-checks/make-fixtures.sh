#!/usr/bin/env bash
# Regenerates the workbooks that edits must change whole or not at all. Written by LibreOffice
# (package libreoffice-calc-nogui) from flat ODF sheets, with every formula's result computed. Run
# it by hand; the tests use the committed files.
#   lo-blocks.xls  sheet Arrays: A1:A2 = 1, 2, B1:B2 {=A1:A2*10}, C1 text, D1 {=SUM(A1:A2)} (a
#                  one-cell array); sheet Table: A1 = 2 (the input cell), B2 =A1*10, A3:A5 = 1, 2,
#                  3 and B3:B5 the data table over them (LibreOffice's multiple operations, which it
#                  writes as a TABLE record), D1 text
#   lo-edges.xls   sheet Edges: A1 a text with a hyperlink, A2:A3 = 2, 3, a row break above row 65530
#                  and a column break left of column IQ (251)
#   lo-stale.xls   sheet Stale: E1 = 820 named Total, E2 =Total*2, F1:F3 = 50, 40, 47.5 named
#                  Data, E3 =SUM(Data), G1 {=SUM(Data*2)}, A1:A5 = 1..5, A6 =SUBTOTAL(109;A1:A5),
#                  C1 =IFERROR(1/0;7), C2 =IFERROR(A1*2;0), H1 = 5
#   lo-3d.xls      sheets S1, S2, S3 with 1, 2, 3 in A1; sheet Sum: A1 =SUM(S1:S3!A1)
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head='<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:xlink="http://www.w3.org/1999/xlink"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
num() { echo "<table:table-cell office:value-type=\"float\" office:value=\"$1\"/>"; }
txt() { echo "<table:table-cell office:value-type=\"string\"><text:p>$1</text:p></table:table-cell>"; }
fml() { echo "<table:table-cell table:formula=\"of:=$1\"/>"; }
arr() { echo "<table:table-cell table:number-matrix-columns-spanned=\"$2\" table:number-matrix-rows-spanned=\"$3\" table:formula=\"of:=$1\"/>"; }
empty='<table:table-cell/>'

cat >"$work/lo-blocks.fods" <<XML
$head
<office:body><office:spreadsheet>
<table:table table:name="Arrays">
  <table:table-row>$(num 1)$(arr '[.A1:.A2]*10' 1 2)$(txt keep)$(arr 'SUM([.A1:.A2])' 1 1)</table:table-row>
  <table:table-row>$(num 2)</table:table-row>
</table:table>
<table:table table:name="Table">
  <table:table-row>$(num 2)$empty$empty$(txt keep)</table:table-row>
  <table:table-row>$empty$(fml '[.A1]*10')</table:table-row>
  <table:table-row>$(num 1)$(fml 'MULTIPLE.OPERATIONS([.$B$2];[.$A$1];[.A3])')</table:table-row>
  <table:table-row>$(num 2)$(fml 'MULTIPLE.OPERATIONS([.$B$2];[.$A$1];[.A4])')</table:table-row>
  <table:table-row>$(num 3)$(fml 'MULTIPLE.OPERATIONS([.$B$2];[.$A$1];[.A5])')</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
XML

cat >"$work/lo-edges.fods" <<XML
$head
<office:automatic-styles>
  <style:style style:name="rowbreak" style:family="table-row">
    <style:table-row-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="colbreak" style:family="table-column">
    <style:table-column-properties fo:break-before="page"/>
  </style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Edges">
  <table:table-column table:number-columns-repeated="250"/>
  <table:table-column table:style-name="colbreak"/>
  <table:table-column table:number-columns-repeated="5"/>
  <table:table-row><table:table-cell office:value-type="string"><text:p><text:a xlink:type="simple" xlink:href="https://example.org/">link</text:a></text:p></table:table-cell></table:table-row>
  <table:table-row>$(num 2)</table:table-row>
  <table:table-row>$(num 3)</table:table-row>
  <table:table-row table:number-rows-repeated="65526"><table:table-cell/></table:table-row>
  <table:table-row table:style-name="rowbreak"><table:table-cell/></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
XML

cat >"$work/lo-stale.fods" <<XML
$head
<office:body><office:spreadsheet>
<table:table table:name="Stale">
  <table:table-row>$(num 1)$empty$(fml 'IFERROR(1/0;7)')$empty$(num 820)$(num 50)$(arr 'SUM(Data*2)' 1 1)$(num 5)</table:table-row>
  <table:table-row>$(num 2)$empty$(fml 'IFERROR([.A1]*2;0)')$empty$(fml 'Total*2')$(num 40)</table:table-row>
  <table:table-row>$(num 3)$empty$empty$empty$(fml 'SUM(Data)')$(num 47.5)</table:table-row>
  <table:table-row>$(num 4)</table:table-row>
  <table:table-row>$(num 5)</table:table-row>
  <table:table-row>$(fml 'SUBTOTAL(109;[.A1:.A5])')</table:table-row>
</table:table>
<table:named-expressions>
  <table:named-range table:name="Total" table:base-cell-address="\$Stale.\$A\$1" table:cell-range-address="\$Stale.\$E\$1"/>
  <table:named-range table:name="Data" table:base-cell-address="\$Stale.\$A\$1" table:cell-range-address="\$Stale.\$F\$1:.\$F\$3"/>
</table:named-expressions>
</office:spreadsheet></office:body></office:document>
XML

{
    echo "$head"
    echo '<office:body><office:spreadsheet>'
    for s in 1 2 3; do
        echo "<table:table table:name=\"S$s\"><table:table-row>$(num $s)</table:table-row></table:table>"
    done
    echo "<table:table table:name=\"Sum\"><table:table-row>$(fml 'SUM([$S1.A1:$S3.A1])')</table:table-row></table:table>"
    echo '</office:spreadsheet></office:body></office:document>'
} >"$work/lo-3d.fods"

for name in lo-blocks lo-edges lo-stale lo-3d; do
    soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
        --convert-to xls:"MS Excel 97" --outdir "$work" "$work/$name.fods" >/dev/null 2>&1
    cp "$work/$name.xls" "$name.xls"
done
# Their "Workbook" streams seed the fuzz target that edits and saves workbooks.
/usr/bin/python3 - <<'PY'
import olefile
for name in ("lo-blocks", "lo-edges", "lo-stale", "lo-3d"):
    data = olefile.OleFileIO(name + ".xls").openstream("Workbook").read()
    with open("../../../../../fuzz/corpus/fuzz_xls_edit/" + name + ".bin", "wb") as f:
        f.write(data)
PY
