#!/usr/bin/env bash
# Regenerates the workbooks whose sheets are deleted one by one while every other formula must read
# as before. Written by LibreOffice (package libreoffice-calc-nogui) from flat ODF sheets. Run it
# by hand; the tests use the committed files.
#   lo-names.xls  sheet A: A1 = 1, B1 = 2, a print area A1:B2, a name Loc local to A (A1) and
#                 A2 =Loc*3; sheet B: F1:F4 = 50, 30, 20, 10, workbook names Prices (B!F1:F3) and
#                 Rate (B!F4), C1 =SUM(Prices), C2 =Rate*2, C3 =SUM(Prices)+Rate, a name Loc
#                 local to B (F1) and C4 =Loc+1, a print area A1:F4; sheet C: A1 =SUM(Prices)*2,
#                 A2 =Rate, a name Here local to C (B1 = 7) and A3 =Here+1, A4 =B!F2
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head='<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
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

for name in lo-names; do
    soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
        --convert-to xls:"MS Excel 97" --outdir "$work" "$work/$name.fods" >/dev/null 2>&1
    cp "$work/$name.xls" "$name.xls"
done
# Its "Workbook" stream seeds the fuzz target that edits and saves workbooks.
/usr/bin/python3 - <<'PY'
import olefile
data = olefile.OleFileIO("lo-names.xls").openstream("Workbook").read()
with open("../../../../../fuzz/corpus/fuzz_xls_edit/lo-names.bin", "wb") as f:
    f.write(data)
PY
