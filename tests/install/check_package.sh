#!/usr/bin/env bash
# Builds the Debian package from the build as `make package` does and checks it:
# lintian finds nothing at its default level, its files are what the install
# rules lay out under /usr with the changes Debian asks for, its version is the
# project's, and its dependencies are computed, the accessibility module's
# libraries recommended.
set -euo pipefail
build=$1
source=$2

source "$(dirname "$0")/common.sh"

# CTest reads this as skipped: the Debian tools are missing.
skip() { echo "SKIP: $*"; exit 77; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || fail "cpack failed:
$(cat "$work/cpack.log")"
packages=("$work"/out/resource_*.deb)
((${#packages[@]} == 1)) && [[ -f "${packages[0]}" ]] || fail "cpack made no resource_*.deb: $(ls "$work/out")"
deb=${packages[0]}

# Every finding at lintian's default level, errors and warnings, is a fault.
report=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges is not recommended!$' || true)
[[ -z "$report" ]] || fail "lintian reports:
$report"

# The files: what the install rules lay out under /usr, but the licence as
# Debian's copyright file, NEWS.md as the changelog and the manual page
# compressed, and lintian's overrides.
DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
expected=$( (cd "$work/installed" && find . -type f; echo usr/share/lintian/overrides/resource) | sed -E '
  s|^\./||
  s|^usr/share/doc/resource/LICENSE$|usr/share/doc/resource/copyright|
  s|^usr/share/doc/resource/NEWS\.md$|usr/share/doc/resource/changelog.gz|
  s|^(usr/share/man/man1/resource\.1)$|\1.gz|' | sort)
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
[[ "$actual" == "$expected" ]] || fail "the package's files differ from the install's:
$(diff <(echo "$expected") <(echo "$actual") || true)"

field() { dpkg-deb --field "$deb" "$1"; }
version=$(sed -nE 's/^## ([^ ]+) .*/\1/p' "$source/NEWS.md" | head -n 1)
[[ "$(field Version)" == "$version" ]] || fail "the package's version is $(field Version), NEWS.md's newest $version"
dpkg-deb -x "$deb" "$work/unpacked"
changelog_version=$(gzip -dc "$work/unpacked/usr/share/doc/resource/changelog.gz" | sed -nE '1s/^resource \(([^)]+)\).*/\1/p')
[[ "$changelog_version" == "$version" ]] || fail "the changelog's newest entry is '$changelog_version', not $version"

# The program's own libraries are dependencies; what only the module needs is recommended.
# The names in a list of dependencies, one a line.
names() { tr ',' '\n' <<<"$1" | sed -E 's/^ *([^ ]+).*/\1/'; }
depends=$(names "$(field Depends)")
recommends=$(names "$(field Recommends)")
# A library's package by its name, or by the name Debian 13 gave it for its
# 64-bit time_t (libatk1.0-0t64).
has() { grep -qxE "${2//./\\.}(t64)?" <<<"$1"; }
# FLTK is linked in (its shared library reads the user's printer settings
# before main), so the X libraries it uses are the program's own.
for library in libc6 libjpeg62-turbo libx11-6 libxft2 libxinerama1 libxcursor1 libxfixes3 libxext6 libxrender1 libfontconfig1; do
  has "$depends" "$library" || fail "Depends lacks $library: $(field Depends)"
done
! has "$depends" libfltk1.3 && ! has "$recommends" libfltk1.3 || fail "the package depends on FLTK's shared library: $(field Depends); $(field Recommends)"
for library in libatk1.0-0 libatk-bridge2.0-0; do
  has "$recommends" "$library" || fail "Recommends lacks $library: $(field Recommends)"
  ! has "$depends" "$library" || fail "Depends holds $library, which only the module needs: $(field Depends)"
done

echo "$(basename "$deb") is lintian-clean and holds the install's $(wc -l <<<"$actual") files"
