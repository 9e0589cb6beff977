#!/usr/bin/env bash
# scripts/install-deps on a machine that lacks what it installs: dpkg-query is
# stubbed to call the packages missing (or installed, as a test says), and apt
# is either recorded or the real apt-get, run on a state of its own (APT_CONFIG)
# with a repository of stand-ins and a dpkg that installs nothing. Checks each
# mode's package set, that it asks for the missing ones alone, and the wait for
# another package manager's locks, held as apt holds them (fcntl) by hold_lock.
#
#   check_install_deps.sh <source> <hold_lock>
set -euo pipefail
source=$1
hold_lock=$2

source "$(dirname "$0")/common.sh"

real_apt_get=$(command -v apt-get) || fail "apt-get is not installed"
work=$(mktemp -d)
holder= install=
cleanup() {
  [[ -z $install ]] || pkill -P "$install" 2>/dev/null || true
  [[ -z $install ]] || kill "$install" 2>/dev/null || true
  [[ -z $holder ]] || kill "$holder" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
bin=$work/bin
mkdir -p "$bin" "$work/tmp"

# dpkg-query: a package is installed when $work/installed lists it.
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
package=$(for argument in "$@"; do :; done; echo "$argument")
if grep -qxF -- "$package" "$STUB/installed" 2>/dev/null; then printf 'install ok installed'; exit 0; fi
echo "dpkg-query: no packages found matching $package" >&2
exit 1
EOF
# dpkg: the foreign architectures in $work/foreign; every other call, apt's
# own among them, is recorded and does nothing.
cat >"$bin/dpkg" <<'EOF'
#!/bin/sh
case $1 in
--print-foreign-architectures) cat "$STUB/foreign" 2>/dev/null; exit 0 ;;
--print-architecture) echo amd64; exit 0 ;;
--add-architecture) echo "$2" >>"$STUB/foreign" ;;
esac
echo "$*" >>"$STUB/dpkg-calls"
EOF
# apt-get: each call recorded with the time it started; then, with
# STUB_APT=real, the real apt-get on the private state.
cat >"$bin/apt-get" <<EOF
#!/bin/sh
echo "\$(date +%s) \$*" >>"\$STUB/apt-calls"
[ "\$STUB_APT" = real ] || exit 0
exec "$real_apt_get" "\$@"
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
# A clock of the test's own, while $work/clock holds its time: date +%s reads
# it, and sleep moves it on thirty times as far as it sleeps, so that minutes
# of waiting pass in seconds.
cat >"$bin/date" <<EOF
#!/bin/sh
[ "\$*" = +%s ] && [ -f "\$STUB/clock" ] && exec cat "\$STUB/clock"
exec "$(command -v date)" "\$@"
EOF
cat >"$bin/sleep" <<EOF
#!/bin/sh
[ -f "\$STUB/clock" ] || exec "$(command -v sleep)" "\$@"
echo \$((\$(cat "\$STUB/clock") + \$(echo "\$1" | awk '{ printf "%d", \$1 * 30 + 0.5 }'))) >"\$STUB/clock.new"
mv "\$STUB/clock.new" "\$STUB/clock"
exec "$(command -v sleep)" 0.05
EOF
chmod +x "$bin"/*

# Runs install-deps <arguments> with the stubs; its output in $work/output, its status in $status.
run() {
  rm -f "$work/apt-calls" "$work/dpkg-calls"
  status=0
  env PATH="$bin:$PATH" STUB="$work" STUB_APT="${STUB_APT:-record}" TMPDIR="$work/tmp" APT_CONFIG="$work/apt.conf" \
    "$source/scripts/install-deps" "$@" >"$work/output" 2>&1 </dev/null || status=$?
}
# The packages the last run asked apt to install, one a line, sorted.
asked() { sed -n 's/^[0-9]* .* install //p' "$work/apt-calls" 2>/dev/null | tr ' ' '\n' | grep -v '^-' | grep . | sort || true; }
announced() { sed -n 's/^install-deps: installing //p' "$work/output" | tr ' ' '\n' | sort; }

# Each mode's packages, with nothing installed.
modes=(build package test lint windows test-windows test-windows-i686 debian13)
declare -A set
for mode in "${modes[@]}"; do
  : >"$work/foreign"
  : >"$work/installed"
  run "$mode"
  ((status == 0)) || fail "install-deps $mode exited with $status: $(<"$work/output")"
  set[$mode]=$(asked)
  [[ -n ${set[$mode]} ]] || fail "install-deps $mode asked apt for nothing with nothing installed"
  [[ "$(announced)" == "${set[$mode]}" ]] || fail "install-deps $mode says it installs $(announced | xargs) but asks apt for $(xargs <<<"${set[$mode]}")"
  [[ -z "$(uniq -d <<<"${set[$mode]}")" ]] || fail "install-deps $mode asks twice for $(uniq -d <<<"${set[$mode]}" | xargs)"
  [[ "$(head -n 1 "$work/apt-calls" | cut -d' ' -f2-)" == *" update" ]] || fail "install-deps $mode installs before it updates the package lists"
  # devscripts alone without what it recommends (some hundred packages).
  lean=$(grep -e '--no-install-recommends' "$work/apt-calls" | sed 's/^.* install //' | tr ' ' '\n' | grep -v '^-' | grep . || true)
  [[ "$lean" == "$(grep -x devscripts <<<"${set[$mode]}" || true)" ]] \
    || fail "install-deps $mode installs without recommends '$(xargs <<<"$lean")', not devscripts alone"
  # Only the mode that runs a 32-bit Windows program adds the architecture.
  [[ "$(<"$work/foreign")" == "$([[ $mode == test-windows-i686 ]] && echo i386 || true)" ]] \
    || fail "install-deps $mode left dpkg's foreign architectures at '$(<"$work/foreign")'"
done

# Each mode holds what the modes its purpose builds on hold ...
for pair in package:build test:package lint:test lint:windows test-windows:test test-windows:windows test-windows-i686:test-windows; do
  mode=${pair%%:*} under=${pair#*:}
  lacking=$(comm -13 <(echo "${set[$mode]}") <(echo "${set[$under]}") | xargs)
  [[ -z $lacking ]] || fail "install-deps $mode lacks what $under installs: $lacking"
done
# ... and the package of what its make target runs.
needs=(
  "build: g++ cmake make pkg-config libfltk1.3-dev libjpeg62-turbo-dev xvfb"
  "package: dpkg-dev"
  "test: clang libclang-rt-dev libgtest-dev valgrind dbus-daemon at-spi2-core lintian devscripts appstream mandoc desktop-file-utils git"
  "lint: clang-tidy clang-format ninja-build"
  "windows: g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix nasm dpkg-dev googletest wixl"
  "test-windows: wine64"
  "test-windows-i686: wine32:i386 qemu-user-static"
  "debian13: debootstrap"
)
for line in "${needs[@]}"; do
  mode=${line%%:*}
  for package in ${line#*:}; do
    grep -qxF "$package" <<<"${set[$mode]}" || fail "install-deps $mode does not install $package"
  done
done

# Every mode's packages are installable on this release, as its apt sees them:
# a name that only another release has refuses the whole install.
system_foreign=$(dpkg --print-foreign-architectures)
if [[ -n "$(apt-cache policy make 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]]; then
  for mode in "${modes[@]}"; do
    packages=$(grep -v ':i386$' <<<"${set[$mode]}" || true)
    [[ " $system_foreign " != *" i386 "* ]] || packages=${set[$mode]}
    # shellcheck disable=SC2086 # one word a package
    report=$(env -u APT_CONFIG apt-get -s -q install $packages 2>&1) \
      || fail "install-deps $mode names what this release's apt cannot install: $(grep '^E:' <<<"$report")"
  done
else
  echo "check_install_deps: apt here has no package lists; whether each set is installable was not checked"
fi

# Only what is missing is asked for; with nothing missing, nothing is said or done.
echo "${set[build]}" >"$work/installed"
run test
[[ "$(asked)" == "$(comm -23 <(echo "${set[test]}") <(echo "${set[build]}"))" ]] \
  || fail "install-deps test, with the build's packages installed, asks for $(asked | xargs)"
echo "${set[test]}" >"$work/installed"
run test
((status == 0)) && [[ ! -s "$work/output" && ! -e "$work/apt-calls" ]] \
  || fail "install-deps test with everything installed exited $status, said '$(<"$work/output")' and called apt $(wc -l <"$work/apt-calls" 2>/dev/null || echo 0) times"
for arguments in "no-such-mode" "build test"; do
  # shellcheck disable=SC2086 # the arguments' words
  run $arguments
  ((status == 2)) || fail "install-deps $arguments exited with $status, not 2 (usage)"
done

# The real apt-get on a private state: a repository of stand-ins for the
# build's packages (one file that passes for each), and the dpkg above.
apt=$work/apt
mkdir -p "$work/repository" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/dpkg" "$apt/log" "$apt/parts"
: >"$apt/dpkg/status"
echo stand-in >"$work/repository/stand-in.deb"
size=$(stat -c %s "$work/repository/stand-in.deb")
sha256=$(sha256sum "$work/repository/stand-in.deb" | cut -d' ' -f1)
while read -r package; do
  printf 'Package: %s\nVersion: 1\nArchitecture: amd64\nFilename: ./stand-in.deb\nSize: %s\nSHA256: %s\nDescription: stand-in\n\n' \
    "$package" "$size" "$sha256"
done <<<"${set[build]}" >"$work/repository/Packages"
echo "deb [trusted=yes] file:$work/repository ./" >"$apt/sources.list"
cat >"$work/apt.conf" <<EOF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/parts";
Dir::Etc::Parts "$apt/parts";
Dir::Etc::Preferences "$apt/preferences";
Dir::Etc::PreferencesParts "$apt/parts";
Dir::Etc::TrustedParts "$apt/parts";
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/dpkg/status";
Dir::Cache "$apt/cache";
Dir::Log "$apt/log";
Dir::Bin::dpkg "$bin/dpkg";
APT::Architecture "amd64";
APT::Architectures { "amd64"; };
APT::Sandbox::User "root";
Acquire::Languages "none";
EOF

# Waits (up to a deadline that a slow machine meets) until the file holds a line matching the pattern.
# A line of apt's comes once it has read its state and reached the lock:
# seconds here, more than two minutes once on Debian 13 with the machine
# loaded. The deadline only stops a run that would hang.
wait_for_line() {
  local file=$1 pattern=$2 what=$3 deadline=$((SECONDS + 600))
  until grep -qE "$pattern" "$file" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "$what: not within ten minutes; the output: $(cat "$file" 2>/dev/null)"
    sleep 0.1
  done
}
# Holds the locks in <files> as another package manager does, in $holder,
# until release_locks; $held_at is when it took them.
hold_locks() {
  rm -f "$work/release" "$work/holder-output"
  mkfifo "$work/release"
  "$hold_lock" "$@" <"$work/release" >"$work/holder-output" 2>&1 &
  holder=$!
  exec {release}>"$work/release"
  wait_for_line "$work/holder-output" '^held$' "hold_lock taking $*"
  held_at=$SECONDS
}
release_locks() {
  exec {release}>&-
  wait "$holder" || fail "hold_lock failed: $(<"$work/holder-output")"
  holder=
}
# The DPkg::Lock::Timeout install-deps gave apt for the install.
install_timeout() { sed -n 's/^[0-9]* .*DPkg::Lock::Timeout=\([0-9]*\) install .*/\1/p' "$work/apt-calls" | head -n 1; }
# The one line that says it waits, naming the holder, once for the whole install.
check_said_waiting() {
  local lines
  lines=$(grep -c '^install-deps: waiting' "$work/output" || true)
  ((lines == 1)) || fail "install-deps said $lines times that it waits: $(<"$work/output")"
  grep -qxF "install-deps: waiting up to 10 minutes for the package manager's lock, held by process $1 (hold_lock)" "$work/output" \
    || fail "install-deps does not say that it waits ten minutes for process $1 (hold_lock): $(<"$work/output")"
}
# install-deps build in the background, with the real apt-get.
start_install() {
  : >"$work/installed"
  rm -f "$work/apt-calls" "$work/dpkg-calls" "$work/output"
  # Without the holder's release end, which would keep its locks held.
  (exec {release}>&- && STUB_APT=real run build && exit "$status") &
  install=$!
  started_at=$SECONDS
}
finish_install() {
  local what=$1
  wait "$install" || fail "install-deps build $what failed: $(<"$work/output")"
  [[ "$(asked)" == "${set[build]}" ]] || fail "install-deps build $what asked for $(asked | xargs)"
  grep -q -- '--unpack' "$work/dpkg-calls" 2>/dev/null || fail "install-deps build $what never ran dpkg: $(<"$work/output")"
}

# The dpkg lock (the frontend's and dpkg's own, as an install holds them):
# apt waits for it itself, for as long as install-deps gives it.
hold_locks "$apt/dpkg/lock-frontend" "$apt/dpkg/lock"
start_install
wait_for_line "$work/output" '^install-deps: waiting' "install-deps saying it waits for the dpkg lock"
check_said_waiting "$holder"
# Still waiting a while later, not gone.
sleep 3
kill -0 "$install" 2>/dev/null || fail "install-deps stopped waiting for the dpkg lock after $((SECONDS - held_at)) s: $(<"$work/output")"
! grep -q -- '--unpack' "$work/dpkg-calls" 2>/dev/null || fail "dpkg installed while another package manager held its lock"
timeout=$(install_timeout)
# Ten minutes from the start, less what went before the install (the update).
((timeout <= 600 && timeout >= 600 - (SECONDS - started_at) - 1)) \
  || fail "install-deps gave apt $timeout s to wait for the dpkg lock, not the ten minutes from its start"
holder_pid=$holder
release_locks
finish_install "after the dpkg lock"
check_said_waiting "$holder_pid"

# The package lists' lock, which apt does not wait for: install-deps tries
# again until the same ten minutes have passed.
hold_locks "$apt/lists/lock"
holder_pid=$holder
start_install
wait_for_line "$work/output" '^install-deps: waiting' "install-deps saying it waits for the package lists' lock"
sleep 3
kill -0 "$install" 2>/dev/null || fail "install-deps stopped waiting for the lists' lock after $((SECONDS - held_at)) s: $(<"$work/output")"
release_locks
waited=$((SECONDS - started_at))
finish_install "after the lists' lock"
check_said_waiting "$holder_pid"
updates=$(grep -c ' update$' "$work/apt-calls")
((updates >= 2)) || fail "install-deps updated the lists $updates times while their lock was held"
timeout=$(install_timeout)
# One deadline for the whole install: what is left of the ten minutes after the wait.
((timeout <= 600 - waited + 2 && timeout >= 600 - (SECONDS - started_at) - 1)) \
  || fail "install-deps gave apt $timeout s for the install after waiting $waited s for the lists, not what was left of ten minutes"

# The lists' lock held past the wait, on the test's clock: install-deps tries
# again until ten minutes have passed since it started, and then gives up.
echo 1000000 >"$work/clock"
hold_locks "$apt/lists/lock"
holder_pid=$holder
start_install
wait "$install" && fail "install-deps build succeeded while the lists' lock was held throughout: $(<"$work/output")"
release_locks
gave_up=$(($(<"$work/clock") - 1000000))
rm "$work/clock"
grep -q "^E: Could not get lock $apt/lists/lock" "$work/output" \
  || fail "install-deps gave up without showing apt's error: $(<"$work/output")"
check_said_waiting "$holder_pid"
# It gives up at its first look past the ten minutes; a look is a try of a
# moment and a pause of a minute on this clock.
((gave_up >= 600 && gave_up < 600 + 180)) || fail "install-deps gave up on the lists' lock after $gave_up s, not ten minutes"

echo "install-deps: ${#modes[@]} modes' sets; waited for the dpkg lock and for the lists' lock, ten minutes from the start, and no longer"
