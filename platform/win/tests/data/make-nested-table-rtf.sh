#!/usr/bin/env bash
# Makes nested-table.rtf: nested-table.html (a table with a table inside one of its cells) saved
# as RTF by LibreOffice's word processor, and nested-table.txt: that RTF file as LibreOffice itself
# reads it, saved as UTF-8 text (one line per paragraph, each table cell a paragraph). Needs
# libreoffice-writer-nogui; both results are committed so tests do not need the office suite.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp nested-table.html "$tmp/"
office() { soffice -env:UserInstallation="file://$tmp/profile" --headless "$@" >/dev/null; }
(cd "$tmp" && office --infilter="HTML (StarWriter)" --convert-to rtf nested-table.html)
(cd "$tmp" && office --convert-to "txt:Text (encoded):UTF8" nested-table.rtf)
cp "$tmp/nested-table.rtf" "$tmp/nested-table.txt" .
