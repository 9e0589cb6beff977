#!/usr/bin/env bash
# Builds the Debian package twice as `make package` does, from two clones of the
# tree in folders of other names and depths, under umask 022 and 0002, in other
# time zones and locales, and checks that the two are the same bytes. Then that
# the package is hardened as Debian builds are (hardening-check: PIE, the stack
# protector, FORTIFY, RELRO and BIND_NOW in the program and the module) and that
# lintian finds nothing at any level, and that the manual page names the module
# where the package puts it.
set -euo pipefail
source=$1

source "$(dirname "$0")/common.sh"

# CTest reads this as skipped: the tools are missing, or the source is no git checkout.
skip() { echo "SKIP: $*"; exit 77; }
for tool in git cpack dpkg-deb dpkg-buildflags hardening-check lintian; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps test installs it)"
done
[[ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" == "$(cd "$source" && pwd -P)" ]] \
  || skip "$source is not a git checkout"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${JOBS:-$(nproc)}

# make package in the clone at <folder>, with the umask, time zone and locale given.
build() {
  local folder=$1 mask=$2 zone=$3 locale=$4
  (cd "$folder" && umask "$mask" \
    && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MAKEOVERRIDES -u SOURCE_DATE_EPOCH TZ="$zone" LC_ALL="$locale" \
      make package JOBS="$jobs") >"$work/$(basename "$folder").log" 2>&1 \
    || fail "make package in $folder failed:
$(cat "$work/$(basename "$folder").log")"
  local packages=("$folder"/build-package/resource_*.deb)
  [[ -f "${packages[0]}" ]] || fail "make package in $folder made no build-package/resource_*.deb"
}
first=$work/a/resource
second=$work/a-longer-folder/deeper/resource-again
# The second a clone of the first, before either builds: the same commit and
# the same changes, though the source may get a commit meanwhile.
clone_working_tree "$source" "$first"
clone_working_tree "$first" "$second"
build "$first" 022 UTC C.UTF-8
build "$second" 0002 JST-9 POSIX
a=("$first"/build-package/resource_*.deb)
b=("$second"/build-package/resource_*.deb)

if ! cmp -s "${a[0]}" "${b[0]}"; then
  dpkg-deb -x "${a[0]}" "$work/unpacked-a"
  dpkg-deb -x "${b[0]}" "$work/unpacked-b"
  fail "the two packages differ:
$(diff <(ar tv "${a[0]}") <(ar tv "${b[0]}") || true)
$(diff <(dpkg-deb -c "${a[0]}") <(dpkg-deb -c "${b[0]}") || true)
$(diff <(dpkg-deb -I "${a[0]}") <(dpkg-deb -I "${b[0]}") || true)
$(diff -r "$work/unpacked-a" "$work/unpacked-b" || true)"
fi
deb=${a[0]}
dpkg-deb -x "$deb" "$work/unpacked"

# Each protection hardening-check looks for, as it words a pass.
check_hardened() {
  local file=$1
  shift
  local report line
  report=$(hardening-check --verbose "$file" 2>&1 || true)
  for line in "$@"; do
    grep -qF " $line" <<<"$report" || fail "hardening-check does not find '$line' in $file:
$report"
  done
}
protections=('Stack protected: yes' 'Read-only relocations: yes' 'Immediate binding: yes')
check_hardened "$work/unpacked/usr/bin/resource" "${protections[@]}" \
  'Position Independent Executable: yes' 'Fortify Source functions: yes'
# A shared object is not an executable to be PIE. FORTIFY checks only the calls
# whose buffer sizes the compiler knows: the module's are libstdc++'s own
# copies into memory sized at run time, so no call of it is checked, and
# hardening-check finds none to count. That the flag was in force is read from
# how each of its sources was compiled.
check_hardened "$work/unpacked/usr/lib/resource/accessibility.so" "${protections[@]}"
commands=$first/build-package/compile_commands.json
units=$(grep -c '"file": ".*platform/fltk/accessibility/atk/[^"]*\.cpp"' "$commands" || true)
fortified=$(grep -cE '"command": ".*-D_FORTIFY_SOURCE=[23] .*platform/fltk/accessibility/atk/[^"]*\.cpp"' "$commands" || true)
((units > 0 && fortified == units)) || fail "of the module's $units sources, $fortified are compiled with FORTIFY"

# The override of the false misspelling is for what GCC 14 (Debian 13) builds;
# Debian 12's GCC builds no such piece, and lintian calls the override unused
# (any other unused one is still a finding). Its count of overrides is none.
report=$(lintian -I -E --pedantic "$deb" 2>&1 | grep -v '^running with root privileges is not recommended!$' \
  | grep -vE '^I: resource: unused-override spelling-error-in-binary nam name \[usr/bin/resource\*\]( \[[^]]*\])?$' \
  | grep -vE '^N: [0-9]+ hints? overridden(; [0-9]+ unused overrides?)?$' || true)
[[ -z "$report" ]] || fail "lintian -I -E --pedantic reports:
$report"

named=$(gzip -dc "$work/unpacked/usr/share/man/man1/resource.1.gz" | sed -n '/^\.SH FILES$/,/^\.SH /{/^\.I /s/^\.I //p}')
[[ "$named" == /usr/lib/resource/accessibility.so ]] || fail "the packaged manual page names the module as '$named'"

echo "$(basename "$deb"): the same $(stat -c %s "$deb") bytes from two folders, umasks, time zones and locales; hardened; lintian finds nothing"
