#!/usr/bin/env bash
# Regenerates legacy-hash.fdb with the engine as it was at the last commit that wrote format
# 2.86 (polynomial hash indices): that tree is exported to a temporary folder, its engine
# library built there, and make-legacy-hash-fixture.cpp linked against it. Run it by hand from
# a clone of the repository; the tests use the committed file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
commit=e5d983e
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$here/../../.." && git archive "$commit") | tar -x -C "$tmp"
cmake -S "$tmp" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER=clang -DDRAWMERE_TESTS=OFF -DDRAWMERE_BENCHMARKS=OFF >/dev/null
cmake --build "$tmp/build" --target engine286 -j3 >/dev/null
clang++ -std=c++20 -O1 -I"$tmp" "$here/make-legacy-hash-fixture.cpp" "$tmp/build/engine286/libengine286.a" \
    "$tmp/build/platform/os/libplatform_os.a" "$tmp/build/platform/rtl/libplatform_rtl.a" -lpthread \
    -o "$tmp/make-legacy-hash-fixture"
"$tmp/make-legacy-hash-fixture" "$tmp"
cp "$tmp/legacy-hash.fdb" "$here/legacy-hash.fdb"
