#!/usr/bin/env bash
# Checks a Windows executable without running it: its format and machine, the
# GUI subsystem, that it imports only Windows' own DLLs (the C++ runtime,
# libgcc and winpthreads are linked in statically), and that its resource
# section carries the icon group MAINICON, the form TFORM1 and the manifest,
# the whole of resources/resource.manifest.
#
#   check_executable.sh <objdump> <program.exe> <pei-i386|pei-x86-64> <resource.manifest>
set -euo pipefail
(($# == 4)) || { echo "usage: $0 <objdump> <program.exe> <format> <manifest>" >&2; exit 2; }
objdump=$1 program=$2 format=$3 manifest=$4

# Windows' own DLLs that the program really imports, and no other.
allowed=(COMCTL32.dll GDI32.dll KERNEL32.dll msvcrt.dll USER32.dll)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers=$("$objdump" -p "$program")
grep -q "file format $format\$" <<<"$headers" || fail "not $format: $(grep -m1 'file format' <<<"$headers")"
case $format in
pei-i386) machine='architecture: i386,' ;;
pei-x86-64) machine='architecture: i386:x86-64,' ;;
*) echo "unknown format $format" >&2; exit 2 ;;
esac
"$objdump" -f "$program" | grep -q "^$machine" || fail "machine is not ${machine%,}"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not the Windows GUI subsystem: $(grep -m1 '^Subsystem' <<<"$headers")"

mapfile -t imports < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort -u)
((${#imports[@]} > 0)) || fail "imports nothing, which no Windows program does"
for dll in "${imports[@]}"; do
    known=no
    for system in "${allowed[@]}"; do
        [[ "${dll,,}" == "${system,,}" ]] && known=yes
    done
    [[ $known == yes ]] || fail "imports $dll, which is not one of Windows' own (${allowed[*]})"
done

# The resource directory as objdump prints it: an entry three spaces in is a
# type, five in a name, and a leaf gives the size of the last one's data.
resources=$(awk '
    function hex(digits,    value, i) {
        value = 0
        for (i = 1; i <= length(digits); ++i) value = value * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
        return value
    }
    function id(line) {
        if (match(line, /ID: 0x[0-9a-f]+/)) return hex(substr(line, RSTART + 6, RLENGTH - 6))
        sub(/.*\]: /, "", line); sub(/, Value.*/, "", line); return line
    }
    /^The .rsrc Resource Directory section:/ { on = 1; next }
    on && /^[0-9a-f]+   Entry: / { type = id($0) }
    on && /^[0-9a-f]+     Entry: / { name = id($0) }
    on && /Leaf: / { size = $0; sub(/.*Size: /, "", size); sub(/,.*/, "", size); print type "/" name " " hex(substr(size, 3)) }
    on && /^$/ { on = 0 }' <<<"$headers")
has() { grep -q "^$1 " <<<"$resources"; }
has 14/MAINICON || fail "no icon group MAINICON"
has 10/TFORM1 || fail "no RCDATA TFORM1"
manifest_size=$(stat -c %s "$manifest")
grep -q "^24/1 $manifest_size\$" <<<"$resources" \
    || fail "no manifest of $manifest_size bytes as resource 1 of type 24 (found: $(grep '^24/' <<<"$resources" || echo none))"

if ((failures > 0)); then
    echo "$program: $failures check(s) failed; imports: ${imports[*]}; resources (type/name size):"
    echo "$resources"
    exit 1
fi
echo "$program: $format, GUI, imports ${imports[*]}; MAINICON, TFORM1 and the manifest present"
