#!/usr/bin/env bash
# Regenerates numfmt-more.tsv, more formats and values the way numfmt.tsv is made (see
# make-numfmt.sh): significant digits, exponents of General, digit placeholders that pad, literal
# percent signs, fractions beside decimals, times close to a whole day, decimal halves that
# binary fractions hold a hair below. Run it by hand.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 - "$tmp" <<'PY'
import sys, xlwt
formats = {
    "0.0;-0.0;\"zero\"": [0, -0.04, 0.04],
    "0.00_);(0.00)": [-1.5, 1.5],
    "0?": [1.5, 12], "?.??": [1.5, 0.25], "#,###": [0, 1234], "0.##": [1, 1.5],
    "000-00-0000": [123456789],
    "0%%": [0.5], "General;General;General": [-5, 0],
    "#,##0;(#,##0);-": [0, -3],
    "\\$0.00": [3], "[Red]0;[Blue]-0": [-2],
    "0.0E+00": [1e300, 1e-300, -1e-5],
    "# ???/???": [0.333333, 3.14159265],
    "#/#": [0.5],
    "General": [1e15, 1e16, 123456789012, 0.000012345, -0.0000001, 12345678901.5, 1e-20, 99999999999.5],
    "0.00000000000000000000": [1/3.0],
    "0.00": [1.005, 1.015, 2.675, 0.285],
    "0.0": [0.15, 0.35, 1.45, 8.25],
    "#,##0.000": [1.0005, 1234.5675],
    "hh:mm:ss": [0.999999999, 0.4999999999],
    "h": [0.9999999],
    "yyyy": [-1],
    "ss.000": [0.5 / 86400],
    "mm/dd/yyyy": [60, 59, 0],
    "0.0,": [-49, 49],
    "#,##0.0": [-0.04],
    "0;0": [-5],
    "[<=-1]0;0": [-0.5],
    "[>=10]0.0;[<=-10]\"lo\";\"mid\"": [15, -15, 5],
    "0.0%;-0.0%": [-0.0004],
    "0E+0": [0.0001234, 1234],
    "##0.00E+0": [0.00123],
    "0.0 ?/?": [1.5],
    "?/2": [0.3, 2.6],
    "# ?/10": [0.55],
    "@\" x\"": [5],
    "0;@": ["t"],
    "\"a\"": [5],
    "\"q\"0.0": [-5],
    "[$USD] #,##0.00": [12.5],
    "[$-409]mmmm d, yyyy": [40000],
    "mm:ss": [-0.0104166666666667],
    "[h]": [2.99999999],
    "AM/PM h": [0.75],
    "am/PM h": [0.25],
    "h:mm a/P": [0.75],
    "0.0_);(0.0)": [-0.04],
    "0.00;;": [-3, 0],
    ";;;": [5],
    "#": [0.4, -0.4],
    "0.00E+00;-0.00E+00;\"z\"": [0],
}
with open(sys.argv[1] + "/cases.txt", "w") as out:
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Formats")
    r = 0
    for f, values in formats.items():
        style = xlwt.easyxf(num_format_str=f)
        for v in values:
            ws.write(r, 0, f)
            ws.write(r, 1, v, style)
            kind = "s" if isinstance(v, str) else "n"
            out.write("%s\t%s\t%s\n" % (f, kind, v if isinstance(v, str) else repr(float(v))))
            r += 1
    wb.save(sys.argv[1] + "/numfmt.xls")
PY
LANG=en_US.UTF-8 soffice --headless -env:UserInstallation=file://"$tmp"/profile \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true" \
    --outdir "$tmp" "$tmp/numfmt.xls" >/dev/null
/usr/bin/python3 - "$tmp" >numfmt-more.tsv <<'PY'
import sys, csv
d = sys.argv[1]
cases = [l.rstrip("\n").split("\t") for l in open(d + "/cases.txt")]
rows = list(csv.reader(open(d + "/numfmt.csv", encoding="utf-8")))
assert len(cases) == len(rows)
print("# format\tkind (n number, s text)\tvalue\tshown")
for c, row in zip(cases, rows):
    print("\t".join(c + [row[1] if len(row) > 1 else ""]))
PY
