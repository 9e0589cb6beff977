#!/usr/bin/env bash
# Checks a Windows executable without running it: its format and machine, the
# GUI subsystem, that it imports only Windows' own DLLs (the C++ runtime,
# libgcc and winpthreads are linked in statically), and that its resource
# section carries the icon group MAINICON, the form TFORM1, the manifest, the
# whole of resources/resource.manifest, and the version resource Explorer's
# Properties show: the project's version, the product, the copyright line of
# LICENSE and the original file name. And that the file ships without debug
# information.
#
#   check_executable.sh <objdump> <program.exe> <pei-i386|pei-x86-64> <resource.manifest> <version> <LICENSE>
set -euo pipefail
(($# == 6)) || { echo "usage: $0 <objdump> <program.exe> <format> <manifest> <version> <LICENSE>" >&2; exit 2; }
objdump=$1 program=$2 format=$3 manifest=$4 version=$5 licence=$6

# Windows' own DLLs that the program really imports, and no other.
allowed=(COMCTL32.dll GDI32.dll KERNEL32.dll msvcrt.dll USER32.dll)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Whatever step stops the check, it says which.
trap 'echo "FAIL: line $LINENO of $0 ended the check: $BASH_COMMAND" >&2' ERR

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

debug=$("$objdump" -h "$program" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
[[ -z "$debug" ]] || fail "ships with debug sections: $debug"

# The version resource, 16/1: its bytes, found from the leaf's address (an RVA)
# through the .rsrc section's address and place in the file.
has 16/1 || fail "no version resource (type 16)"
leaf=$(awk '
    /^The .rsrc Resource Directory section:/ { on = 1; next }
    on && /^[0-9a-f]+   Entry: / { type = $0 }
    on && /Leaf: / && type ~ /ID: 0x0*10([^0-9a-f]|$)/ { print; exit }' <<<"$headers")
image_base=$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$headers")
read -r rsrc_vma rsrc_offset < <("$objdump" -h "$program" | awk '$2 == ".rsrc" { print $4, $6 }')
if [[ $leaf =~ Addr:\ 0x([0-9a-f]+),\ Size:\ 0x([0-9a-f]+) && -n $image_base && -n $rsrc_vma ]]; then
    at=$((0x${BASH_REMATCH[1]} + 0x$image_base - 0x$rsrc_vma + 0x$rsrc_offset))
    # Read in place: a reader that stops early (head) would leave its writer
    # to die of SIGPIPE now and then, and pipefail would end the check mute.
    block=$(od -An -tx1 -v -j "$at" -N "$((0x${BASH_REMATCH[2]}))" "$program" | tr -d ' \n')
    # VS_FIXEDFILEINFO after the block's header and key: its signature, then
    # the file version as major, minor, patch, build in 16-bit halves.
    [[ ${block:80:8} == bd04effe ]] || fail "the version resource has no fixed part (found ${block:80:8})"
    le16() { echo $((0x${1:2:2}${1:0:2})); }
    fixed="$(le16 "${block:100:4}").$(le16 "${block:96:4}").$(le16 "${block:108:4}").$(le16 "${block:104:4}")"
    [[ $fixed == "$version.0" ]] || fail "the version resource's file version is $fixed, not $version.0"
    utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -d ' \n'; }
    # A String's value: after its key and the key's terminator, from the next
    # 32-bit boundary of the block to its own terminator.
    string_value() {
        local rest=${block#*"$(utf16 "$1")0000"} value=
        [[ $rest != "$block" ]] || return 0
        local at=$(((${#block} - ${#rest}) / 2))
        ((at % 4 == 0)) || rest=${rest:$(((4 - at % 4) * 2))}
        while ((${#rest} >= 4)) && [[ ${rest:0:4} != 0000 ]]; do
            value+=${rest:0:4}
            rest=${rest:4}
        done
        printf "$(sed 's/../\\x&/g' <<<"$value")" | iconv -f UTF-16LE -t UTF-8
    }
    expect_string() {
        local found
        found=$(string_value "$1")
        [[ $found == "$2" ]] || fail "the version resource's $1 is '$found', not '$2'"
    }
    copyright=$(grep -m1 '^Copyright (c) ' "$licence")
    expect_string ProductName Resource
    expect_string ProductVersion "$version"
    expect_string FileVersion "$version"
    expect_string LegalCopyright "$copyright"
    expect_string OriginalFilename resource.exe
    [[ -n "$(string_value FileDescription)" ]] || fail "the version resource has no file description"
else
    fail "cannot find the version resource's data (leaf: ${leaf:-none})"
fi

if ((failures > 0)); then
    echo "$program: $failures check(s) failed; imports: ${imports[*]}; resources (type/name size):"
    echo "$resources"
    exit 1
fi
echo "$program: $format, GUI, imports ${imports[*]}; MAINICON, TFORM1, the manifest and version $version present; no debug sections"
