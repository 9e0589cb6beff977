# Thin wrappers over CMake; each target first installs whatever packages are missing.
JOBS ?= $(shell nproc)

.PHONY: all deps build build-sanitize run test test-sanitize fuzz bench lint clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)

# With a display, the program's window; without one, the program on a private
# virtual display, its button pressed and a screenshot saved.
run: build
	@if [ -n "$$DISPLAY" ]; then build/src/resource; else build/headless_run build/screenshot.png; fi

# Every test of the optimised build, then the unit and end-to-end tests again
# built by Clang under the sanitizers.
test: build build-sanitize
	@ctest --preset default -j $(JOBS)
	@ctest --preset sanitize -j $(JOBS)

test-sanitize: build-sanitize
	@ctest --preset sanitize -j $(JOBS)

# Not part of test: builds the libFuzzer targets with Clang and runs each for
# FUZZ_SECONDS on a working copy of its corpus; findings go under build-fuzz/fuzz-runs.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@fuzz/run $(FUZZ_SECONDS)

# Not part of test: a release build of the program, the floor program it is
# measured against and the benchmarks; runs them all and prints one table.
bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@bench/run build-bench

# clang-tidy and clang-format over the project's sources, in a tree of its own.
lint: deps
	@JOBS=$(JOBS) scripts/lint build-lint

clean:
	rm -rf build build-sanitize build-lint build-fuzz build-bench
