#!/usr/bin/env bash
# Checks a Windows build's zip and installer without running them: the zip
# holds the program, LICENSE and NEWS.md and nothing else; the installer's
# tables (msiinfo) say the product (Resource, or Resource (64-bit) for the
# twin) at the project's version by the
# LICENSE's holders, with the architecture's lasting UpgradeCode and an Upgrade
# row that replaces earlier versions; it installs per user (no elevation asked
# for, every directory under the user's own, every registry value in HKCU), puts
# a shortcut with the program's icon in the Start menu, and carries the very
# files the build made. It reads the packages as make package-windows left them,
# and fails at once, saying so, when they are missing or older than what they
# are made from.
#
#   check_packages.sh <zip> <msi> <program.exe> <LICENSE> <NEWS.md> <version> <upgrade-code> <Intel|x64> <product>
set -euo pipefail
(($# == 9)) || { echo "usage: $0 <zip> <msi> <program.exe> <LICENSE> <NEWS.md> <version> <upgrade-code> <platform> <product>" >&2; exit 2; }
zip=$1 msi=$2 program=$3 licence=$4 news=$5 version=$6 upgrade_code=$7 platform=$8 product=$9

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in msiinfo msiextract; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps windows installs msitools)"; exit 77; }
done

# The packages as they are on disk: a build of the tree alone does not make
# them again, and a test never builds. Older than what they are made from,
# they would be checked for what the tree no longer is.
resources=$(dirname "$(realpath "$0")")/../../resources
for package in "$zip" "$msi"; do
    [[ -f $package ]] || { echo "FAIL: $package is missing: make package-windows makes the packages this test reads"; exit 1; }
    for source in "$program" "$licence" "$news" "$resources/resource.wxs" "$resources/leopard.ico"; do
        if [[ $source -nt $package ]]; then
            echo "FAIL: $package is older than $source: make package-windows makes the packages again before this test reads them"
            exit 1
        fi
    done
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files a user gets: the very ones the build made, byte for byte.
same_files() {
    local where=$1 dir=$2
    cmp -s "$dir/resource.exe" "$program" || fail "$where: resource.exe is not the build's $program"
    cmp -s "$dir/LICENSE" "$licence" || fail "$where: LICENSE is not the tree's"
    cmp -s "$dir/NEWS.md" "$news" || fail "$where: NEWS.md is not the tree's"
}

listed=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[[ $listed == "LICENSE NEWS.md resource.exe " ]] || fail "the zip holds '$listed', not LICENSE NEWS.md resource.exe"
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
same_files "the zip" "$work/zip"

# A table's rows without its three header lines (names, types, key), tab-separated.
rows() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
# The value of one property.
property() { rows Property | awk -F '\t' -v name="$1" '$1 == name { print $2 }'; }
expect_property() {
    local found
    found=$(property "$1")
    [[ $found == "$2" ]] || fail "the installer's $1 is '$found', not '$2'"
}
expect_property ProductName "$product"
expect_property ProductVersion "$version"
expect_property Manufacturer "$(sed -n 's/^Copyright (c) [0-9, -]* //p' "$licence" | head -n 1)"
expect_property UpgradeCode "{$upgrade_code}"
expect_property ARPPRODUCTICON resource.ico
[[ -z "$(property ALLUSERS)" ]] || fail "ALLUSERS is '$(property ALLUSERS)': the install would be per machine"

# A later version finds this one by the UpgradeCode and removes it.
rows Upgrade | awk -F '\t' -v code="{$upgrade_code}" -v version="$version" \
    '$1 == code && $3 == version && $7 ~ /^WIX_UPGRADE_DETECTED$/ { found = 1 } END { exit !found }' \
    || fail "no Upgrade row finds earlier versions of {$upgrade_code}: $(rows Upgrade)"

rows InstallExecuteSequence | grep -q '^RemoveExistingProducts'$'\t' || fail "the installer does not remove the version it replaces"

# Summary information: the platform, and bit 3 of the word count (msiinfo
# calls it Source), no elevation required.
suminfo=$(msiinfo suminfo "$msi")
template=$(sed -n 's/^Template: //p' <<<"$suminfo")
[[ $template == "$platform;1033" ]] || fail "the installer's template is '$template', not '$platform;1033'"
words=$(sed -n 's/^Source: \([0-9]*\).*/\1/p' <<<"$suminfo")
[[ $words =~ ^[0-9]+$ ]] && ((words & 8)) || fail "the installer asks for elevation (word count '$words' lacks bit 8)"

# Where things go: every directory under the user's own folders.
directories=$(rows Directory)
parent() { awk -F '\t' -v id="$1" '$1 == id { print $2 }' <<<"$directories"; }
name() { awk -F '\t' -v id="$1" '$1 == id { print $3 }' <<<"$directories"; }
[[ "$(parent INSTALLDIR)" == UserProgramsFolder && "$(name INSTALLDIR)" == "$product" && "$(parent UserProgramsFolder)" == LocalAppDataFolder ]] \
    || fail "the program does not go to %LOCALAPPDATA%\\Programs\\$product: $directories"
while IFS=$'\t' read -r id _; do
    case $id in
    TARGETDIR | LocalAppDataFolder | UserProgramsFolder | INSTALLDIR | ProgramMenuFolder) ;;
    *) fail "directory $id is not one of the user's own" ;;
    esac
done <<<"$directories"
# Registry roots: 1 is HKEY_CURRENT_USER.
while IFS=$'\t' read -r id root key _; do
    [[ $root == 1 ]] || fail "registry value $id is under root $root ($key), not the user's"
done < <(rows Registry)

# The Start menu's shortcut: to the program, with its icon, which the Icon
# table carries as the program's own icon file.
shortcut=$(rows Shortcut)
awk -F '\t' -v name="$product" '$2 == "ProgramMenuFolder" && $3 == name && $5 == "[INSTALLDIR]resource.exe" && $9 == "resource.ico" { found = 1 } END { exit !found }' \
    <<<"$shortcut" || fail "no Start-menu shortcut to [INSTALLDIR]resource.exe with the icon: $shortcut"
msiinfo export "$msi" Icon >/dev/null 2>&1 || fail "the installer has no Icon table"

files=$(rows File | cut -f 3 | sort | tr '\n' ' ')
[[ $files == "LICENSE NEWS.md resource.exe " ]] || fail "the installer holds '$files', not LICENSE NEWS.md resource.exe"
mkdir "$work/msi"
msiextract -C "$work/msi" "$msi" >/dev/null
extracted=$(find "$work/msi" -name resource.exe -printf '%h\n' | head -n 1)
if [[ -n $extracted ]]; then
    same_files "the installer" "$extracted"
else
    fail "msiextract found no resource.exe in the installer"
fi

if ((failures > 0)); then
    echo "$msi, $zip: $failures check(s) failed"
    exit 1
fi
echo "$(basename "$zip") and $(basename "$msi"): $product $version, per user, upgrade code {$upgrade_code}, the build's files"
