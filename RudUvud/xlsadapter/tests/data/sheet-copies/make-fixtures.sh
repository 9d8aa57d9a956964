#!/usr/bin/env bash
# Regenerates the workbook whose sheet with a local name used by its cells, its validation and its
# conditional format is copied. Written by LibreOffice (package libreoffice-calc-nogui) from a flat
# ODF file. Run it by hand; the tests use the committed file.
#   lo-local-rules.xls  sheet A: A1:A3 = 1, 5, 9, F1 = 4, a name Lim local to A (F1), B1 =A1+Lim;
#                       A1:A3 accept a value when A1<Lim (relative to A1) and carry a conditional
#                       format A1>Lim; sheet B: A1 = 2
#   lo-local-names.xls  sheet A: F1 = 4, names Lim (F1) and Big (Lim*2) local to A, A1 =Big+1;
#                       sheet B: A1 = 2
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
num() { echo "<table:table-cell office:value-type=\"float\" office:value=\"$1\"/>"; }
vnum() { echo "<table:table-cell table:content-validation-name=\"v1\" office:value-type=\"float\" office:value=\"$1\"/>"; }
e='<table:table-cell/>'
cat >"$work/lo-local-rules.fods" <<XML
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
  <table:content-validation table:name="v1" table:condition="of:is-true-formula([.A1]&lt;Lim)" table:allow-empty-cell="true" table:base-cell-address="A.A1"/>
</table:content-validations>
<table:table table:name="A">
  <table:table-row>$(vnum 1)<table:table-cell table:formula="of:=[.A1]+Lim"/>$e$e$e$(num 4)</table:table-row>
  <table:table-row>$(vnum 5)</table:table-row>
  <table:table-row>$(vnum 9)</table:table-row>
  <table:named-expressions><table:named-range table:name="Lim" table:base-cell-address="\$A.\$A\$1" table:cell-range-address="\$A.\$F\$1"/></table:named-expressions>
  <calcext:conditional-formats>
    <calcext:conditional-format calcext:target-range-address="A.A1:A.A3">
      <calcext:condition calcext:apply-style-name="Hot" calcext:value="formula-is(A1&gt;Lim)" calcext:base-cell-address="A.A1"/>
    </calcext:conditional-format>
  </calcext:conditional-formats>
</table:table>
<table:table table:name="B">
  <table:table-row>$(num 2)</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
XML
cat >"$work/lo-local-names.fods" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="A">
  <table:table-row><table:table-cell table:formula="of:=Big+1"/>$e$e$e$e$(num 4)</table:table-row>
  <table:named-expressions>
    <table:named-range table:name="Lim" table:base-cell-address="\$A.\$A\$1" table:cell-range-address="\$A.\$F\$1"/>
    <table:named-expression table:name="Big" table:base-cell-address="\$A.\$A\$1" table:expression="of:=Lim*2"/>
  </table:named-expressions>
</table:table>
<table:table table:name="B">
  <table:table-row>$(num 2)</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
XML
for name in lo-local-rules lo-local-names; do
    soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
        --convert-to xls:"MS Excel 97" --outdir "$work" "$work/$name.fods" >/dev/null 2>&1
    cp "$work/$name.xls" "$name.xls"
done
