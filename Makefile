# Thin wrappers over CMake; each target first installs whatever packages it
# needs that are missing, and only those (scripts/install-deps <mode>).
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

# The makes that cmake --build starts are recursive ones to GNU make and would
# announce every directory they enter; the build's own progress says enough.
MAKEFLAGS += --no-print-directory

.PHONY: all deps deps-build deps-package deps-test deps-lint deps-windows deps-test-windows deps-test-windows-i686 deps-debian13 \
	configure configure-program build program build-sanitize run install package test test-sanitize windows \
	package-windows test-windows test-windows-i686 test-debian13 fuzz bench bench-windows lint clean

all: build

deps: deps-test

deps-build deps-package deps-test deps-lint deps-windows deps-test-windows deps-test-windows-i686 deps-debian13: deps-%:
	@scripts/install-deps $*

# The tree with its tests, benchmarks and fuzz replays, as make test builds it.
configure: deps-test
	@cmake --preset default -DRESOURCE_TESTS=ON -DRESOURCE_BENCH=ON >/dev/null

# The same tree for the program alone: configured first by make run or make
# install, it leaves out the tests and benchmarks, whose packages are not
# installed then; a tree make test configured keeps them.
configure-program: deps-build
	@cmake --preset default $(if $(wildcard build/CMakeCache.txt),,-DRESOURCE_TESTS=OFF -DRESOURCE_BENCH=OFF) >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

# Only what run needs, not the tests: the program, and without a display the
# runner that drives it.
program: configure-program
	@cmake --build --preset default -j $(JOBS) --target resource $(if $(DISPLAY),,headless_run)

build-sanitize: deps-test
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)

# With a display, the program's window; without one, the program on a private
# virtual display, its button pressed and a screenshot saved.
run: program
	@if [ -n "$$DISPLAY" ]; then build/src/resource; else build/headless_run build/screenshot.png; fi

# The program stripped of its debug information, with its desktop entry and icons.
install: configure-program
	@cmake --build --preset default -j $(JOBS) --target resource
	@cmake --install build --strip --prefix "$(PREFIX)"

# A Debian package made from the install rules, build-package/resource_<version>_<arch>.deb:
# the program and its module built in a tree of their own with Debian's
# hardened build flags, the same bytes from the same commit. CPack gives the
# archive's members the modes the umask leaves, so it runs under Debian's 022.
package: deps-package
	@cmake --preset package >/dev/null
	@cmake --build --preset package -j $(JOBS)
	@cd build-package && umask 022 && ../scripts/source-date-epoch cpack -G DEB

# Every test of the optimised build, then the unit and end-to-end tests again
# built by Clang under the sanitizers.
test: build build-sanitize
	@ctest --preset default -j $(JOBS)
	@ctest --preset sanitize -j $(JOBS)

test-sanitize: build-sanitize
	@ctest --preset sanitize -j $(JOBS)

# The Windows builds: the 32-bit program that ships, build-windows-i686/, and
# its 64-bit twin that the tests run under Wine, build-windows-x64/. Each first
# builds its own libjpeg-turbo from Debian's source package.
windows: deps-windows
	@cmake --preset windows-i686 >/dev/null
	@cmake --build --preset windows-i686 -j $(JOBS)
	@cmake --preset windows-x64 >/dev/null
	@cmake --build --preset windows-x64 -j $(JOBS)

# For each Windows build, a zip and an installer:
# build-windows-<arch>/resource-<version>-<arch>.zip and .msi.
package-windows: windows
	@cmake --build --preset windows-i686 -j $(JOBS) --target package_windows
	@cmake --build --preset windows-x64 -j $(JOBS) --target package_windows

# Not part of test: the checks of the 32-bit program as a file (test-windows-i686
# runs it) and of both trees' packages;
# the layer's tests built for 64-bit Windows, under Wine; and the 64-bit program
# under Wine on Xvfb, driven by end-to-end tests built in the Linux tree.
test-windows: deps-test-windows package-windows build
	@ctest --preset windows-i686 -j $(JOBS)
	@ctest --preset windows-x64 -j $(JOBS)
	@ctest --preset windows-e2e -j $(JOBS)

# Not part of test-windows: the 32-bit program itself under 32-bit Wine, which
# runs here only under qemu's emulator. Installing that adds the i386
# architecture to the system, so only this target does it; the configure after
# it finds what it installed. The tests run one at a time.
test-windows-i686: deps-test-windows-i686 windows build
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target windows_i686_e2e_tests
	@cmake --build --preset windows-i686-e2e -j $(JOBS)
	@ctest --preset windows-i686-e2e

# Not part of test: make run and make test on a fresh minimal Debian 13, as
# root in a root file system of its own under build-debian13/ (made once and
# kept; each run starts from it afresh), from a clone of the last commit.
test-debian13: deps-debian13
	@JOBS=$(JOBS) scripts/test-debian13

# Not part of test: builds the libFuzzer targets with Clang and runs each for
# FUZZ_SECONDS on a working copy of its corpus; findings go under build-fuzz/fuzz-runs.
FUZZ_SECONDS ?= 60
fuzz: deps-test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@fuzz/run $(FUZZ_SECONDS)

# Not part of test: a release build of the program, the floor program it is
# measured against and the benchmarks; runs them all and prints one table.
bench: deps-test
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@bench/run build-bench

# Not part of test: the x64 Windows program's start-up under wine64 against a
# bare Win32 floor program, driven from the release tree's harness.
bench-windows: deps-test-windows
	@cmake --preset windows-x64 >/dev/null
	@cmake --build --preset windows-x64 -j $(JOBS) --target resource bench_floor_win32
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS) --target bench_startup bench_report
	@bench/run-windows build-bench build-windows-x64

# clang-tidy through the builds of two trees of its own, Linux's (build-lint) and
# the 64-bit Windows one (build-lint-windows), then clang-format over the sources.
lint: deps-lint
	@JOBS=$(JOBS) scripts/lint

clean:
	rm -rf build build-sanitize build-lint build-lint-windows build-fuzz build-bench build-package build-windows-i686 build-windows-x64
