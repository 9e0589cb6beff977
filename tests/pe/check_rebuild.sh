#!/usr/bin/env bash
# Builds the program again in a second tree, at another path and at another
# time, with the first tree's libjpeg-turbo, and checks that it is the same
# bytes as the first tree's.
#
#   check_rebuild.sh <source> <build-tree> <toolchain-file> <program.exe>
set -euo pipefail
(($# == 4)) || { echo "usage: $0 <source> <build-tree> <toolchain-file> <program.exe>" >&2; exit 2; }
source=$1 tree=$2 toolchain=$3 program=$4

second=$(mktemp -d "$tree/rebuilt-elsewhere.XXXXXX")
trap 'rm -rf "$second"' EXIT
# The second tree's path is longer than the first's, so that a path left in
# the file would move everything after it.
build=$second/a/longer/path/to/the/second/tree
mkdir -p "$build"
mkdir -p "$build/libjpeg-turbo"
cp -a "$tree/libjpeg-turbo/install" "$build/libjpeg-turbo/"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$tree/CMakeCache.txt")
cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$build_type" \
    -DRESOURCE_WERROR=ON -DRESOURCE_TESTS=OFF >"$second/configure.log" 2>&1 \
    || { cat "$second/configure.log"; echo "FAIL: the second tree does not configure"; exit 1; }
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target resource >"$second/build.log" 2>&1 \
    || { cat "$second/build.log"; echo "FAIL: the second tree does not build"; exit 1; }
again=$build/src/resource.exe
if ! cmp -s "$program" "$again"; then
    echo "FAIL: $again differs from $program in $(cmp -l "$program" "$again" | wc -l) bytes; the first differences:"
    cmp -l "$program" "$again" | head -n 10
    exit 1
fi
echo "$(basename "$program") built twice, in two trees, is the same $(stat -c %s "$program") bytes"
