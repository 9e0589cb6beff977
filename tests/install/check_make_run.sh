#!/usr/bin/env bash
# Does what the README promises of `make run` on a fresh clone without a display:
# builds the program and the runner that drives it and nothing else, shows no more
# than the build's own progress, saves the screenshot and exits 0.
set -euo pipefail
source=$1

source "$(dirname "$0")/common.sh"

# CTest reads this as skipped: the test needs the source to be a git checkout.
skip() { echo "SKIP: $*"; exit 77; }
command -v git >/dev/null || skip "git is not installed"
[[ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" == "$(cd "$source" && pwd -P)" ]] \
  || skip "$source is not a git checkout"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone=$work/clone

clone_working_tree "$source" "$clone"

# As from a shell of its own: no display, no scale asked for, and nothing of a
# make that runs this test.
status=0
(cd "$clone" && env -u DISPLAY -u GDK_SCALE -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MAKEOVERRIDES make run) \
  >"$work/output" 2>&1 || status=$?
output=$(<"$work/output")
((status == 0)) || fail "make run exited with $status:
$output"

runner_lines=$'opened the window\npressed Загрузить\nsaved build/screenshot.png\nclosed the window; the program exited with 0'
runner_count=$(wc -l <<<"$runner_lines")
[[ "$(tail -n "$runner_count" <<<"$output")" == "$runner_lines" ]] \
  || fail "make run does not end with what the runner says:
$output"
noise=$(head -n "-$runner_count" <<<"$output" | grep -vE '^\[ *[0-9]+%\] ' || true)
[[ -z "$noise" ]] || fail "make run shows more than the build's progress:
$noise"

screenshot=$clone/build/screenshot.png
[[ -f "$screenshot" ]] || fail "make run saved no $screenshot"
[[ "$(png_size "$screenshot")" == "191 228" ]] || fail "the screenshot is $(png_size "$screenshot"), not the window's 191 × 228"

# The build-time tools may come and go; the tests, benchmarks and fuzz targets must not be built.
built=$(cd "$clone/build" && find . -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print | sed 's|^\./||' | sort)
for program in src/resource lib/resource/accessibility.so headless_run; do
  grep -qx "$program" <<<"$built" || fail "make run did not build $program"
done
extra=$(grep -vxE 'src/resource|lib/resource/accessibility\.so|headless_run|tools/[^/]+' <<<"$built" || true)
[[ -z "$extra" ]] || fail "make run built more than it runs:
$extra"

echo "make run built $(wc -l <<<"$built") programs, showed $(wc -l <<<"$output") lines and saved the screenshot"
