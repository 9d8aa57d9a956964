#!/usr/bin/env bash
# Regenerates the workbook whose validation, conditional format and their references must follow
# row and column edits. Written by LibreOffice (package libreoffice-calc-nogui) from a flat ODF
# sheet. Run it by hand; the tests use the committed file.
#   lo-validation.xls  sheet Data: A1:A3 = 1, 7, 2, C2:C3 = 3, 9, E1:E3 = x, y, z; B2:B3 accept
#                      only a value of the list E1:E3 ($E$1:$E$3); C2:C3 carry a conditional
#                      format of two conditions, $A2>5 and A2<C$1+B2 (relative to C2)
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
num() { echo "<table:table-cell office:value-type=\"float\" office:value=\"$1\"/>"; }
txt() { echo "<table:table-cell office:value-type=\"string\"><text:p>$1</text:p></table:table-cell>"; }
valid='<table:table-cell table:content-validation-name="val1"/>'
empty='<table:table-cell/>'
cat >"$work/lo-validation.fods" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles>
  <style:style style:name="Hot" style:family="table-cell" style:parent-style-name="Default">
    <style:table-cell-properties fo:background-color="#ff0000"/>
  </style:style>
</office:styles>
<office:body><office:spreadsheet>
<table:content-validations>
  <table:content-validation table:name="val1" table:condition="of:cell-content-is-in-list([.\$E\$1:.\$E\$3])" table:allow-empty-cell="true" table:base-cell-address="Data.B2"/>
</table:content-validations>
<table:table table:name="Data">
  <table:table-row>$(num 1)$empty$empty$empty$(txt x)</table:table-row>
  <table:table-row>$(num 7)$valid$(num 3)$empty$(txt y)</table:table-row>
  <table:table-row>$(num 2)$valid$(num 9)$empty$(txt z)</table:table-row>
  <calcext:conditional-formats>
    <calcext:conditional-format calcext:target-range-address="Data.C2:Data.C3">
      <calcext:condition calcext:apply-style-name="Hot" calcext:value="formula-is(\$A2&gt;5)" calcext:base-cell-address="Data.C2"/>
      <calcext:condition calcext:apply-style-name="Hot" calcext:value="formula-is(A2&lt;C\$1+B2)" calcext:base-cell-address="Data.C2"/>
    </calcext:conditional-format>
  </calcext:conditional-formats>
</table:table>
</office:spreadsheet></office:body></office:document>
XML
soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
    --convert-to xls:"MS Excel 97" --outdir "$work" "$work/lo-validation.fods" >/dev/null 2>&1
cp "$work/lo-validation.xls" lo-validation.xls
# Its "Workbook" stream seeds the fuzz target that edits and saves workbooks.
/usr/bin/python3 - <<'PY'
import olefile
data = olefile.OleFileIO("lo-validation.xls").openstream("Workbook").read()
with open("../../../../../fuzz/corpus/fuzz_xls_edit/lo-validation.bin", "wb") as f:
    f.write(data)
PY
