#!/usr/bin/env bash
# Regenerates the workbook whose validation rules refer to defined names and to cells relative to
# the validated cells. Written by LibreOffice (package libreoffice-calc-nogui) from a flat ODF
# file. Run it by hand; the tests use the committed file.
#   lo-validation-names.xls  sheet A: A1 = 1, B1 = 2, a print area A1:B2 and a name Loc local to
#                            A (A1); sheet B: F1:F4 = 50, 30, 20, 10, workbook names Prices
#                            (B!F1:F3) and Rate (B!F4); A1:A2 accept a value of the list Prices;
#                            B2:B3 accept a value when A2<Rate (relative to B2); D3:D4 accept a
#                            value when C1>0 (relative to D3); C1:C3 carry a conditional format
#                            C1>Rate; C4 =SUM(Prices)
#   lo-validation-other-sheet.xls  sheet A: A1:A5 = 1..5, B3 = 9; sheet B: A1 accepts a value of
#                            the list A!$A$2:$A$5; B1 accepts a value when C1<A!$B$3 (relative
#                            to B1); C1 = 3
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
num() { echo "<table:table-cell office:value-type=\"float\" office:value=\"$1\"/>"; }
valid() { echo "<table:table-cell table:content-validation-name=\"$1\"/>"; }
empty='<table:table-cell/>'
cat >"$work/lo-validation-names.fods" <<XML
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
  <table:content-validation table:name="val1" table:condition="of:cell-content-is-in-list(Prices)" table:allow-empty-cell="true" table:base-cell-address="B.A1"/>
  <table:content-validation table:name="val2" table:condition="of:is-true-formula([.A2]&lt;Rate)" table:allow-empty-cell="true" table:base-cell-address="B.B2"/>
  <table:content-validation table:name="val3" table:condition="of:is-true-formula([.C1]&gt;0)" table:allow-empty-cell="true" table:base-cell-address="B.D3"/>
</table:content-validations>
<table:table table:name="A" table:print-ranges="\$A.\$A\$1:.\$B\$2">
  <table:table-row>$(num 1)$(num 2)</table:table-row>
  <table:named-expressions><table:named-range table:name="Loc" table:base-cell-address="\$A.\$A\$1" table:cell-range-address="\$A.\$A\$1"/></table:named-expressions>
</table:table>
<table:table table:name="B">
  <table:table-row>$(valid val1)$empty$(num 3)$empty$empty$(num 50)</table:table-row>
  <table:table-row>$(valid val1)$(valid val2)$(num 30)$empty$empty$(num 30)</table:table-row>
  <table:table-row>$empty$(valid val2)$(num 10)$(valid val3)$empty$(num 20)</table:table-row>
  <table:table-row>$empty$empty<table:table-cell table:formula="of:=SUM(Prices)"/>$(valid val3)$empty$(num 10)</table:table-row>
  <calcext:conditional-formats>
    <calcext:conditional-format calcext:target-range-address="B.C1:B.C3">
      <calcext:condition calcext:apply-style-name="Hot" calcext:value="formula-is([.C1]&gt;Rate)" calcext:base-cell-address="B.C1"/>
    </calcext:conditional-format>
  </calcext:conditional-formats>
</table:table>
<table:named-expressions>
  <table:named-range table:name="Prices" table:base-cell-address="\$B.\$A\$1" table:cell-range-address="\$B.\$F\$1:.\$F\$3"/>
  <table:named-range table:name="Rate" table:base-cell-address="\$B.\$A\$1" table:cell-range-address="\$B.\$F\$4"/>
</table:named-expressions>
</office:spreadsheet></office:body></office:document>
XML
cat >"$work/lo-validation-other-sheet.fods" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:content-validations>
  <table:content-validation table:name="val1" table:condition="of:cell-content-is-in-list([\$A.\$A\$2:.\$A\$5])" table:allow-empty-cell="true" table:base-cell-address="B.A1"/>
  <table:content-validation table:name="val2" table:condition="of:is-true-formula([.C1]&lt;[\$A.\$B\$3])" table:allow-empty-cell="true" table:base-cell-address="B.B1"/>
</table:content-validations>
<table:table table:name="A">
  <table:table-row>$(num 1)</table:table-row>
  <table:table-row>$(num 2)</table:table-row>
  <table:table-row>$(num 3)$(num 9)</table:table-row>
  <table:table-row>$(num 4)</table:table-row>
  <table:table-row>$(num 5)</table:table-row>
</table:table>
<table:table table:name="B">
  <table:table-row>$(valid val1)$(valid val2)$(num 3)</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
XML
soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
    --convert-to xls:"MS Excel 97" --outdir "$work" "$work/lo-validation-names.fods" \
    "$work/lo-validation-other-sheet.fods" >/dev/null 2>&1
cp "$work/lo-validation-names.xls" "$work/lo-validation-other-sheet.xls" .
