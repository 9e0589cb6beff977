#!/usr/bin/env bash
# Installs the build into staging folders, once by prefix and once by DESTDIR, and
# checks what lands where; then checks the files a Windows build would use.
set -euo pipefail
build=$1
source=$2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(bin/resource share/applications/resource.desktop)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/resource.png")
done
expected_list=$(printf '%s\n' "${expected[@]}" | sort)

# The width and height in a PNG's header, as "W H".
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'; }

check_tree() {
  local root=$1
  local actual
  actual=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
  [[ "$actual" == "$expected_list" ]] || fail "installed files in $root differ:
$(diff <(echo "$expected_list") <(echo "$actual") || true)"
  [[ -x "$root/bin/resource" ]] || fail "$root/bin/resource is not executable"
  desktop-file-validate "$root/share/applications/resource.desktop" || fail "the desktop entry does not validate"
  grep -qx 'StartupWMClass=Resource' "$root/share/applications/resource.desktop" || fail "StartupWMClass is not Resource"
  for size in 16 32 48 64 128 256; do
    local icon="$root/share/icons/hicolor/${size}x${size}/apps/resource.png"
    [[ "$(png_size "$icon")" == "$size $size" ]] || fail "$icon is $(png_size "$icon"), not $size × $size"
  done
}

cmake --install "$build" --prefix "$stage/prefix" >/dev/null
check_tree "$stage/prefix"

DESTDIR="$stage/destdir" cmake --install "$build" --prefix /usr >/dev/null
check_tree "$stage/destdir/usr"
[[ "$(cd "$stage/destdir" && ls)" == "usr" ]] || fail "DESTDIR received files outside its prefix"

xmllint --noout "$source/resources/resource.manifest" || fail "the manifest is not well-formed"
for file in leopard.ico resource.manifest; do
  grep -q "\"$file\"" "$source/resources/resource.rc" || fail "resource.rc does not name $file"
done
echo "installed as expected, with a prefix and with DESTDIR"
