#!/usr/bin/env bash
# Regenerates numfmt.tsv: how a spreadsheet program shows values under number formats. python3-xlwt
# writes numfmt.xls, one case a row (column A the format as text, column B the value under that
# format), and numfmt1904.xls the same for a few date and time formats in a workbook whose dates
# count from 1904; LibreOffice headless saves each as CSV with "save cell contents as shown" (the ninth token of
# the filter options), and the table pairs each format and value with the shown text. Run it by hand
# (LibreOffice with its calc component is not needed by the tests, which read the committed numfmt.tsv).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 - "$tmp" <<'PY'
import sys, xlwt
formats = {
    "General": [0, 1, -1, 0.5, 1234.5, 123456789, 0.001, -3.25],
    "0": [0, 1.4, 1.5, -2.5, 1234567, -0.4],
    "0.0": [-0.04, -0.05],
    "0.00": [0, 3.14159, -0.005, 1234.5],
    "#,##0": [0, 999, 1000, -1234567.8],
    "#,##0.00": [0, 1234.5, -1234.567, 0.125],
    "0%": [0, 0.25, -0.015, 1.5],
    "0.00%": [0.12345, -1],
    "0.00E+00": [12345, 0.00012, -5, 0],
    "#.##E-00": [0, 12345, 0.00012, -5],
    "0.00E-00": [0],
    "##0.0E+0": [12345, 3.14159, 1234567.891, 0.00123, -0.5, 0, 999999, 1e-10],
    "###.0E+0": [0, 12345],
    "000.0E+0": [3.14159, 12345],
    "00.00E+00": [12345, 0.00123],
    "#0.0E+0": [3.14159, 1234567.891, 12345],
    "##0.00E+00": [1234567.891],
    "0.00,,": [1234567.891, -1234567.891, 999, -4000, -5000],
    "#,##0.00,": [-1, 0.004],
    "#,##0,\"K\"": [1234567.891, 999, 500, -2500],
    "#,##0,": [1234567.891, -499, -500],
    "0,": [1234567.891, -1],
    "0.000,": [-7.5, 7.5],
    "#,##0.0,,\" M\"": [1234567.891],
    "# ?/?": [0.5, 1.25, -2.75, 3.14159, 0.3333, 2, 0.99, -0.125],
    "# ??/??": [3.14159, 0.1, 0.77, 12.999],
    "?/?": [0.75, 1.5],
    "# ?/4": [1.3, 0.1, -0.0049],
    "0 ?/8": [2.6],
    "\"$\"#,##0.00_);(\"$\"#,##0.00)": [1234.5, -1234.5, 0],
    "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)": [1234.5, -1234.5],
    "\u00a3#,##0.00": [1234.5, -3],
    "#,##0.00 \u20ac": [1234.5],
    "\u00a5#,##0": [1000],
    "[Blue]0.00;[Red]-0.00;[Green]0.00": [1, -1, 0],
    "0;(0)": [5, -5, 0],
    "0;-0;\"zero\"": [5, -5, 0],
    "0;-0;;@": [5, 0],
    "[>100]\"big \"0;[<0]\"neg \"0;0": [150, -5, 50],
    "[=1]\"one\";0": [1, 2],
    "0.00;-0.00;0.00;\"text: \"@": [1.5, "abc"],
    "@": ["abc"],
    "\"<\"@\">\"": ["abc"],
    "d/m/yy": [40000, 1],
    "dd/mm/yyyy": [40000, 40909.75, -1.5, -366],
    "dd-mmm-yyyy": [40000, 43466],
    "mmmm": [40000, 43466],
    "mmmmm": [40000, 40100],
    "mmmmm-yy": [40000],
    "mmm-yy": [40000],
    "mmmm d, yyyy": [40000, 43466],
    "d mmmm yyyy, h:mm": [40000.75],
    "dddd": [40000, 40001],
    "ddd d mmm": [40000],
    "h:mm": [0.75, 0.5, 0.3333333333333333, 1.25, 0.1],
    "h:mm:ss": [0.75, 0.123456, 0.99999, 0.1],
    "h:mm AM/PM": [0.75, 0.5, 0, 0.25, 0.0416666666666667],
    "h:mm:ss AM/PM": [0.75, 0.999],
    "hh:mm AM/PM": [0.75, 0.25],
    "h:mm a/p": [0.75, 0.25],
    "h:mm A/P": [0.75, 0.25],
    "A/P h": [0.75, 0.25],
    "hh A/P mm": [0.75, 0.25],
    "h:mm am/pm": [0.75, 0.25],
    "h:mm Am/Pm": [0.75],
    "[h]:mm:ss": [1.5, 0.25, 2.75, 0.99999, 1.0416597222, 0.123456, -0.25, -1.0416597222, -0.00001],
    "[h]:mm": [0.99999, 0.0416597222, -0.0049, -1.5],
    "[mm]:ss": [0.5, 0.0006944, 0.00069, -0.0006944],
    "[ss]": [0.0006944, -1.25],
    "[h]:mm:ss.0": [0.041666655, 0.99999999, -0.041666655],
    "[mm]:ss.00": [0.5 / 86400, 9.96],
    "[ss].00": [9.96, -1.25],
    "mm:ss.0": [0.000123, 0.5, 0.0006944, 1433.35 / 86400, 1433.36 / 86400, 0.0165897, 1433.31 / 86400],
    "mm:ss.00": [1433.355 / 86400, 59.996 / 86400],
    "h:mm:ss.0": [0.99999999, 0.5 + 0.96 / 86400, 0.041666655],
    "yyyy-mm-dd hh:mm:ss": [-1.5, -0.25, -1, 0, 1, 61, -700.75],
    "mm:ss": [0.0104166666666667],
    "dd/mm/yyyy h:mm": [40000.5],
    "[$-F800]dddd\\, mmmm dd\\, yyyy": [40000, 1, 60, 61, 40000.75],
    "[$-F400]h:mm:ss\\ AM/PM": [0.75, 40000.5, 0],
    "yyyy\\-mm\\-dd": [40000],
    "0\" units\"": [5, -5],
    "\\#0": [7],
    "0.0\\%": [0.125],
    "0 \"kg\";-0 \"kg\"": [3, -3],
    "00000": [42],
    "0.0#": [1, 1.23, 1.234],
    "#.##": [0.5, 12],
}
# The same in a workbook whose dates count from 1904 (kind n1904).
formats1904 = {
    "dd/mm/yyyy": [0, 1, 40000, -1.5, -366],
    "yyyy-mm-dd hh:mm:ss": [0, 0.25, 1.75, 40000.75, -0.25, -1.5, -700.75],
    "h:mm": [0.75, 40000.25],
    "[h]:mm": [1.5, -0.25],
    "dddd": [0, 1],
    "mmmm d, yyyy": [40000],
    "[$-F800]dddd\\, mmmm dd\\, yyyy": [0, 40000],
    "[$-F400]h:mm:ss\\ AM/PM": [0.75, 40000.25],
}
with open(sys.argv[1] + "/cases.txt", "w") as out:
    for name, table, in1904 in (("numfmt", formats, False), ("numfmt1904", formats1904, True)):
        wb = xlwt.Workbook()
        wb.dates_1904 = in1904
        ws = wb.add_sheet("Formats")
        r = 0
        for f, values in table.items():
            style = xlwt.easyxf(num_format_str=f)
            for v in values:
                ws.write(r, 0, f)
                ws.write(r, 1, v, style)
                kind = "s" if isinstance(v, str) else "n1904" if in1904 else "n"
                out.write("%s\t%s\t%s\n" % (f, kind, v if isinstance(v, str) else repr(float(v))))
                r += 1
        wb.save(sys.argv[1] + "/" + name + ".xls")
PY
# Options: field separator, text delimiter, UTF-8, first line, cell formats, language en-US,
# quote all text cells, detect special numbers, save cell contents as shown.
LANG=en_US.UTF-8 soffice --headless -env:UserInstallation=file://"$tmp"/profile \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true" \
    --outdir "$tmp" "$tmp/numfmt.xls" "$tmp/numfmt1904.xls" >/dev/null
/usr/bin/python3 - "$tmp" <<'PY'
import sys, csv
d = sys.argv[1]
cases = [l.rstrip("\n").split("\t") for l in open(d + "/cases.txt")]
rows = [row for name in ("numfmt", "numfmt1904") for row in csv.reader(open(d + "/" + name + ".csv", encoding="utf-8"))]
with open("numfmt.tsv", "w", encoding="utf-8") as out:
    out.write("# format\tkind (n number, n1904 number in a workbook whose dates count from 1904, s text)\tvalue\tshown\n")
    for (f, kind, v), row in zip(cases, rows):
        out.write("%s\t%s\t%s\t%s\n" % (f, kind, v, row[1] if len(row) > 1 else ""))
PY
