#!/usr/bin/env bash
# Checks a Windows executable without running it: its format and machine, the
# GUI subsystem, that it imports only Windows' own DLLs (the C++ runtime,
# libgcc and winpthreads are linked in statically), and that its resource
# section carries the icon group MAINICON, the form TFORM1, the manifest, the
# whole of resources/resource.manifest, and the version resource Explorer's
# Properties show: an application's, the project's version, and in the table of
# U.S. English in Unicode that its translation names, the product, the
# copyright line of LICENSE and the original file name. And that the file
# ships without debug information.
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

# The version resource's nodes, read from $block (its bytes in hex), one a
# line: the path of keys from the root joined by /, a tab, and the value, text
# in UTF-8 and binary data in hex; a line starting with ! where the bytes do
# not hold together. Each node is its length, its value's length (in 16-bit
# characters for text), its type (1 text, 0 binary), its key up to a 0
# character, its value at the next 32-bit boundary, and its children from the
# boundary after, up to its length. The block starts at a 32-bit boundary.
#
#   version_nodes <offset> <parent path> <depth>
version_nodes() {
    local at=$1 parent=$2 depth=$3 length value_length type end i key_hex='' value_hex='' path child
    u16() { echo $((16#${block:$(($1 * 2 + 2)):2}${block:$(($1 * 2)):2})); }
    text() { printf '%b' "$(sed 's/../\\x&/g' <<<"$1")" | iconv -f UTF-16LE -t UTF-8; }
    ((at + 6 <= ${#block} / 2)) || { echo "! a node at $at past the end"; return; }
    length=$(u16 "$at") value_length=$(u16 $((at + 2))) type=$(u16 $((at + 4)))
    end=$((at + length))
    ((length >= 6 && end <= ${#block} / 2 && depth < 8)) || { echo "! the node at $at of length $length"; return; }
    for ((i = at + 6; i + 2 <= end; i += 2)); do
        [[ ${block:$((i * 2)):4} == 0000 ]] && break
        key_hex+=${block:$((i * 2)):4}
    done
    path=${parent:+$parent/}$(text "$key_hex")
    i=$(((i + 2 + 3) / 4 * 4))
    if ((type == 1)); then
        local j
        for ((j = i; j + 2 <= end && j < i + value_length * 2; j += 2)); do
            [[ ${block:$((j * 2)):4} == 0000 ]] && break
            value_hex+=${block:$((j * 2)):4}
        done
        printf '%s\t%s\n' "$path" "$(text "$value_hex")"
        i=$((i + value_length * 2))
    else
        printf '%s\t%s\n' "$path" "${block:$((i * 2)):$((value_length * 2))}"
        i=$((i + value_length))
    fi
    for ((i = (i + 3) / 4 * 4; i + 6 <= end; i = (i + child + 3) / 4 * 4)); do
        child=$(u16 "$i")
        ((child > 0)) || break
        version_nodes "$i" "$path" $((depth + 1))
    done
}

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
    version_tree=$(version_nodes 0 "" 0)
    node() { awk -F '\t' -v path="$1" '$1 == path { print $2; exit }' <<<"$version_tree"; }
    if grep -q '^!' <<<"$version_tree"; then
        fail "the version resource is malformed: $(grep -m1 '^!' <<<"$version_tree")"
    fi
    # Its fixed part, VS_FIXEDFILEINFO: the signature, the file and product
    # versions as major, minor, patch, build in 16-bit halves, and the kind of
    # file, which Explorer reads to call it an application.
    fixed=$(node VS_VERSION_INFO)
    le16() { echo $((16#${1:2:2}${1:0:2})); }
    le32() { echo $((16#${1:6:2}${1:4:2}${1:2:2}${1:0:2})); }
    four_part() { echo "$(le16 "${fixed:$(($1 + 4)):4}").$(le16 "${fixed:$1:4}").$(le16 "${fixed:$(($1 + 12)):4}").$(le16 "${fixed:$(($1 + 8)):4}")"; }
    if ((${#fixed} != 104)) || [[ ${fixed:0:8} != bd04effe ]]; then
        fail "the version resource has no fixed part (found '${fixed:0:8}', ${#fixed} hex digits)"
    else
        [[ $(four_part 16) == "$version.0" ]] || fail "the version resource's file version is $(four_part 16), not $version.0"
        [[ $(four_part 32) == "$version.0" ]] || fail "the version resource's product version is $(four_part 32), not $version.0"
        # VOS_NT_WINDOWS32 and VFT_APP: a DLL, a driver or a font is not run by a double click.
        (($(le32 "${fixed:64:8}") == 0x40004)) || fail "the version resource's FILEOS is $(le32 "${fixed:64:8}"), not VOS_NT_WINDOWS32 (262148)"
        (($(le32 "${fixed:72:8}") == 1)) || fail "the version resource's FILETYPE is $(le32 "${fixed:72:8}"), not VFT_APP (1)"
    fi
    # The strings, in the table of U.S. English in Unicode, 040904B0, which the
    # translation names: what Explorer shows is read through that pair.
    translation=$(node VS_VERSION_INFO/VarFileInfo/Translation)
    [[ $translation == 0904b004 ]] || fail "the version resource's translation is '$translation', not 0x0409 0x04B0 (0904b004)"
    table=VS_VERSION_INFO/StringFileInfo/040904B0
    expect_string() {
        local found
        found=$(node "$table/$1")
        [[ $found == "$2" ]] || fail "the version resource's $table/$1 is '$found', not '$2'"
    }
    if ! cut -f1 <<<"$version_tree" | grep -qx "$table"; then
        fail "the version resource has no string table 040904B0 (found: $(cut -f1 <<<"$version_tree" | grep -x 'VS_VERSION_INFO/StringFileInfo/[^/]*' | tr '\n' ' '))"
    else
        copyright=$(grep -m1 '^Copyright (c) ' "$licence")
        expect_string ProductName Resource
        expect_string ProductVersion "$version"
        expect_string FileVersion "$version"
        expect_string LegalCopyright "$copyright"
        expect_string OriginalFilename resource.exe
        [[ -n "$(node "$table/FileDescription")" ]] || fail "the version resource has no $table/FileDescription"
    fi
else
    fail "cannot find the version resource's data (leaf: ${leaf:-none})"
fi

if ((failures > 0)); then
    echo "$program: $failures check(s) failed; imports: ${imports[*]}; resources (type/name size):"
    echo "$resources"
    exit 1
fi
echo "$program: $format, GUI, imports ${imports[*]}; MAINICON, TFORM1, the manifest and version $version present; no debug sections"
