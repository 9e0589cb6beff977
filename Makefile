# Thin wrappers over CMake; each target first installs whatever packages are missing.
JOBS ?= $(shell nproc)

.PHONY: all deps build build-sanitize run test test-sanitize clean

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

clean:
	rm -rf build build-sanitize
