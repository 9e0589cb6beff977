#!/usr/bin/env bash
# The installer under wine64, as a user installs and removes it.
#
#   msi_under_wine.sh install <prefix> <x64.msi> <state-dir> <version> <product>
#     notes the prefix's files and registry keys, installs the package with
#     msiexec /i /qn, and checks what it put there: the program and its
#     documents under the user's %LOCALAPPDATA%\Programs\<product>, the
#     Start-menu shortcut, and the entry of Programs and Features with the
#     version and the publisher; writes the program's path to
#     <state-dir>/installed-program.
#   msi_under_wine.sh uninstall <prefix> <x64.msi> <state-dir> <version> <product>
#     removes it with msiexec /x /qn and checks that the prefix's files and
#     registry keys are those noted before the install.
set -euo pipefail
(($# == 6)) || { echo "usage: $0 install|uninstall <prefix> <msi> <state-dir> <version> <product>" >&2; exit 2; }
action=$1 prefix=$(realpath "$2") msi=$3 state=$4 version=$5 product=$6
# The product's name as a pattern of grep -E.
name=$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$product")
here=$(dirname "$(realpath "$0")")
export WINEPREFIX=$prefix
# shellcheck source=tests/windows/wine-settings
source "$here/../windows/wine-settings"

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f "$msi" ]] || fail "$msi is missing: make package-windows builds it"
# The installer as it is on disk, which a build of the tree alone does not
# make again: older than the tree's program, it would install what the tree
# no longer is.
program=$(dirname "$msi")/src/resource.exe
[[ ! "$program" -nt "$msi" ]] || fail "$msi is older than $program: make package-windows makes it again"

# The prefix as files and registry keys, one a line: every path under drive_c,
# and every key of the registry files without the time Wine stamps on it.
# The server writes the registry out when it ends, so it is ended first.
snapshot() {
  "$WINESERVER" -w
  (cd "$prefix/drive_c" && find . | sort) >"$1.files"
  sed -n 's/^\(\[.*\]\) [0-9]*$/\1/p' "$prefix/user.reg" "$prefix/system.reg" | sort >"$1.keys"
}

# What is not the package's: Wine's own settings, temporary files, and the
# folders Windows Installer keeps its caches in (the machine's and, for a
# per-user install, the user's), which it makes once and leaves, as Windows does.
# The same in the registry: the empty lists Windows Installer files products,
# features, components and upgrade codes under, which the first install makes;
# what names this package below them must be gone.
wine_own() {
  grep -vE '^\[Software\\\\Wine\\\\|^\./windows/temp/|^\./windows/Installer$|^\./users/[^/]+/Temp/|^\./users/[^/]+/AppData/Roaming/Microsoft/Installer$' \
    | grep -vE '^\[Software\\\\Microsoft\\\\(Windows\\\\CurrentVersion\\\\)?Installer(\\\\UserData\\\\S-[0-9-]+)?\\\\(Features|Products|UpgradeCodes|Components)\]$' || true
}

case $action in
install)
  rm -rf "$state"
  mkdir -p "$state"
  snapshot "$state/before"
  "$WINE" msiexec /i "$msi" /qn || fail "msiexec /i ended with $?"
  snapshot "$state/installed"
  added=$(comm -13 "$state/before.files" "$state/installed.files")
  for file in resource.exe LICENSE NEWS.md; do
    grep -qE "^\./users/[^/]+/AppData/Local/Programs/$name/$file\$" <<<"$added" \
      || fail "the install put no $file in %LOCALAPPDATA%\\Programs\\$product; it added:
$added"
  done
  grep -qE "^\./users/[^/]+/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name\.lnk\$" <<<"$added" \
    || fail "the install put no $product shortcut in the user's Start menu; it added:
$added"
  program=$(find "$prefix/drive_c/users" -path "*/AppData/Local/Programs/$product/resource.exe" | head -n 1)
  echo "$program" >"$state/installed-program"

  # Programs and Features lists what has an Uninstall key with a name.
  entry=$(awk -v RS='' -v name="\"DisplayName\"=\"$product\"" \
    '/\\\\CurrentVersion\\\\Uninstall\\\\\{[0-9A-F-]+\}\]/ && index($0, name)' "$prefix/user.reg" "$prefix/system.reg")
  [[ -n $entry ]] || fail "no entry of Programs and Features names $product"
  grep -qF "\"DisplayVersion\"=\"$version\"" <<<"$entry" || fail "the entry gives no version $version:
$entry"
  publisher=$(sed -n 's/^Copyright (c) [0-9, -]* //p' "$here/../../LICENSE" | head -n 1)
  grep -qF "\"Publisher\"=\"$publisher\"" <<<"$entry" || fail "the entry names not the publisher $publisher:
$entry"
  echo "installed $(basename "$msi"): $(wc -l <<<"$added") paths added, $program"
  ;;
uninstall)
  [[ -f "$state/before.files" ]] || fail "nothing was installed: the install test did not run"
  "$WINE" msiexec /x "$msi" /qn || fail "msiexec /x ended with $?"
  snapshot "$state/removed"
  left=$(comm -13 "$state/before.files" "$state/removed.files" | wine_own)
  [[ -z $left ]] || fail "files the install added are left:
$left"
  keys=$(comm -13 "$state/before.keys" "$state/removed.keys" | wine_own)
  [[ -z $keys ]] || fail "registry keys the install added are left:
$keys"
  gone=$(comm -23 "$state/before.files" "$state/removed.files")
  [[ -z $gone ]] || fail "the removal took files that were there before:
$gone"
  echo "removed $(basename "$msi"): the prefix's files and registry keys are as before the install"
  ;;
*)
  echo "usage: $0 install|uninstall <prefix> <msi> <state-dir> <version>" >&2
  exit 2
  ;;
esac
