#!/usr/bin/env bash
# Installs the build stripped into staging folders, once by prefix and once by
# DESTDIR, and checks what lands where (the licence, the release notes, the
# manual page and the AppStream metadata among it, each checked) and that the
# installed program runs; then checks the files a Windows build would use.
set -euo pipefail
build=$1
source=$2

source "$(dirname "$0")/common.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

expected=(bin/resource lib/resource/accessibility.so share/applications/resource.desktop)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/resource.png")
done
expected+=(share/icons/hicolor/scalable/apps/resource.svg)
expected+=(share/doc/resource/LICENSE share/doc/resource/NEWS.md share/man/man1/resource.1)
expected+=(share/metainfo/resource.metainfo.xml)
expected_list=$(printf '%s\n' "${expected[@]}" | sort)

# Keys of the desktop entry that carry a Russian translation as well.
translated_keys=(Name GenericName Comment Keywords)

# The value of a key in a desktop entry, empty when the key is missing.
desktop_value() { awk -v key="$2" 'index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"; }

check_desktop_entry() {
  local entry=$1
  local report
  # It exits 0 on warnings and hints too; any output at all is a finding.
  report=$(desktop-file-validate "$entry" 2>&1) || fail "the desktop entry does not validate: $report"
  [[ -z "$report" ]] || fail "desktop-file-validate warns: $report"
  grep -qx 'StartupWMClass=Resource' "$entry" || fail "StartupWMClass is not Resource"
  local key value translation
  for key in "${translated_keys[@]}"; do
    value=$(desktop_value "$entry" "$key")
    translation=$(desktop_value "$entry" "$key[ru]")
    [[ -n "$value" ]] || fail "$key is missing or empty in the desktop entry"
    [[ -n "$translation" ]] || fail "$key[ru] is missing or empty in the desktop entry"
    [[ "$translation" != "$value" ]] || fail "$key[ru] is the untranslated $value"
  done
  for key in Keywords 'Keywords[ru]'; do
    value=$(desktop_value "$entry" "$key")
    [[ "$value" == *\; && "$value" != *\;\;* && "$value" != \;* ]] \
      || fail "$key is not a list of non-empty words each ended by a semicolon: $value"
  done
}

# Stripped: nothing of the symbol table or the debug information is left.
check_stripped() {
  local headers sections
  headers=$(readelf -S -W "$1") || fail "readelf cannot read $1"
  sections=$(grep -oE '\.(symtab|debug_[a-z_]+)' <<<"$headers" | sort -u | tr '\n' ' ' || true)
  [[ -z "$sections" ]] || fail "$1 is not stripped: it has $sections"
}

# An SVG icon cut square and drawn without the background, as the PNG icons are.
check_scalable_icon() {
  local icon=$1
  xmllint --noout "$icon" || fail "$icon is not well-formed XML"
  local root namespace width height box box_width box_height
  root=$(xmllint --xpath 'local-name(/*)' "$icon")
  namespace=$(xmllint --xpath 'namespace-uri(/*)' "$icon")
  [[ "$root" == svg && "$namespace" == http://www.w3.org/2000/svg ]] \
    || fail "$icon's root element is {$namespace}$root, not an SVG one"
  width=$(xmllint --xpath 'string(/*/@width)' "$icon")
  height=$(xmllint --xpath 'string(/*/@height)' "$icon")
  box=$(xmllint --xpath 'string(/*/@viewBox)' "$icon")
  [[ -n "$width" && "$width" == "$height" ]] || fail "$icon is $width × $height, not square"
  read -r _ _ box_width box_height <<<"$box"
  [[ -n "$box_width" && "$box_width" == "$box_height" ]] || fail "$icon's viewBox $box is not square"
  [[ "$(xmllint --xpath 'count(//*[@id="background"])' "$icon")" == 0 ]] || fail "$icon keeps the picture's background"
}

# The manual page, clean under both of the tools that read manual pages.
check_manual_page() {
  local page=$1
  local report
  report=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc finds faults in $page: $report"
  [[ -z "$report" ]] || fail "mandoc warns about $page: $report"
  report=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) \
    || fail "man cannot format $page: $report"
  [[ -z "$report" ]] || fail "man warns about $page: $report"
}

# The AppStream metadata, valid without a single finding but those that follow
# from the project owning no domain and no web site: its id is the desktop
# entry's name, not a reverse-DNS one; AppStream 1.0 also asks for a home page
# (unless one is configured), and for the developer as an element that 0.16
# does not know, which names them with an id under a domain too. Each is taken
# only where this AppStream knows it: an older one refuses to override a
# finding it never makes.
check_metainfo() {
  local tags=(cid-desktopapp-is-not-rdns developer-name-tag-deprecated developer-info-missing)
  grep -q '<url type="homepage">' "$1" || tags+=(url-homepage-missing)
  local overrides=() tag report
  for tag in "${tags[@]}"; do
    report=$(appstreamcli validate --no-net --override="$tag=pedantic" "$1" 2>&1 || true)
    [[ "$report" == *"'$tag' is not recognized"* ]] || overrides+=("$tag=pedantic")
  done
  report=$(appstreamcli validate --no-net --strict --override="$(IFS=,; echo "${overrides[*]}")" "$1" 2>&1) \
    || fail "appstreamcli rejects $1: $report"
}

# One version everywhere: NEWS.md's newest release, the metadata's newest and the manual page's footer.
check_versions() {
  local root=$1
  local news metainfo manual
  news=$(sed -nE 's/^## ([^ ]+) \((.*)\)$/\1 \2/p' "$source/NEWS.md" | head -n 1)
  metainfo=$(xmllint --xpath 'concat(//releases/release[1]/@version, " ", //releases/release[1]/@date)' \
    "$root/share/metainfo/resource.metainfo.xml")
  manual=$(sed -nE 's/^\.TH RESOURCE 1 ([^ ]+) "Resource ([^"]+)".*/\2 \1/p' "$root/share/man/man1/resource.1")
  [[ -n "$news" && "$metainfo" == "$news" && "$manual" == "$news" ]] \
    || fail "the versions differ: NEWS.md says '$news', the metadata '$metainfo', the manual page '$manual'"
}

# The manual page's FILES names the module where this install put it.
check_manual_files() {
  local page=$1 module=$2
  local named
  named=$(sed -n '/^\.SH FILES$/,/^\.SH /{/^\.I /s/^\.I //p}' "$page")
  [[ "$named" == "$module" ]] || fail "$page names the module as '$named', not $module"
}

# The tree installed under <root>, for the prefix <prefix> (the same but with DESTDIR).
check_tree() {
  local root=$1 prefix=$2
  local actual
  actual=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
  [[ "$actual" == "$expected_list" ]] || fail "installed files in $root differ:
$(diff <(echo "$expected_list") <(echo "$actual") || true)"
  [[ -x "$root/bin/resource" ]] || fail "$root/bin/resource is not executable"
  check_stripped "$root/bin/resource"
  check_stripped "$root/lib/resource/accessibility.so"
  check_desktop_entry "$root/share/applications/resource.desktop"
  check_scalable_icon "$root/share/icons/hicolor/scalable/apps/resource.svg"
  cmp -s "$root/share/doc/resource/LICENSE" "$source/LICENSE" || fail "the installed LICENSE is not the tree's"
  cmp -s "$root/share/doc/resource/NEWS.md" "$source/NEWS.md" || fail "the installed NEWS.md is not the tree's"
  check_manual_page "$root/share/man/man1/resource.1"
  check_manual_files "$root/share/man/man1/resource.1" "$prefix/lib/resource/accessibility.so"
  check_metainfo "$root/share/metainfo/resource.metainfo.xml"
  check_versions "$root"
  for size in 16 32 48 64 128 256; do
    local icon="$root/share/icons/hicolor/${size}x${size}/apps/resource.png"
    [[ "$(png_size "$icon")" == "$size $size" ]] || fail "$icon is $(png_size "$icon"), not $size × $size"
  done
}

cmake --install "$build" --strip --prefix "$stage/prefix" >/dev/null
check_tree "$stage/prefix" "$stage/prefix"
# Stripping must leave a program that still shows its picture, run from where it was installed.
"$build/headless_run" --program "$stage/prefix/bin/resource" "$stage/screenshot.png" >/dev/null \
  || fail "the installed program does not run as it should"

DESTDIR="$stage/destdir" cmake --install "$build" --strip --prefix /usr >/dev/null
check_tree "$stage/destdir/usr" /usr
[[ "$(cd "$stage/destdir" && ls)" == "usr" ]] || fail "DESTDIR received files outside its prefix"

# With a home page and a screenshot, for whoever publishes them, the metadata is as valid.
cmake -DTEMPLATE="$source/resources/resource.metainfo.xml.in" -DNEWS="$source/NEWS.md" \
  -DHOMEPAGE_URL=https://example.org/resource/ -DSCREENSHOT_URL=https://example.org/resource/screenshot.png \
  -DOUTPUT="$stage/with-screenshot.metainfo.xml" -P "$source/cmake/metainfo.cmake"
[[ "$(xmllint --xpath 'count(//screenshot/image)' "$stage/with-screenshot.metainfo.xml")" == 1 ]] \
  || fail "the metadata names no screenshot when given one"
[[ "$(xmllint --xpath 'string(//url[@type="homepage"])' "$stage/with-screenshot.metainfo.xml")" == https://example.org/resource/ ]] \
  || fail "the metadata names no home page when given one"
check_metainfo "$stage/with-screenshot.metainfo.xml"

xmllint --noout "$source/resources/resource.manifest" || fail "the manifest is not well-formed"
for file in leopard.ico resource.manifest; do
  grep -q "\"$file\"" "$source/resources/resource.rc" || fail "resource.rc does not name $file"
done
echo "installed as expected, with a prefix and with DESTDIR"
