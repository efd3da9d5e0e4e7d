# The two set-up commands: `make run` and `make test`. Both install what is missing first.
PRESET ?= default
BUILD_DIR := build
# One compiler per core, as many as the memory left holds (scripts/build-jobs).
JOBS ?= $(shell bash scripts/build-jobs)

.PHONY: all deps configure build run test faults package bench fuzz format clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@$(BUILD_DIR)/TALVORN/TALVORN

test: build
	@bash scripts/run-tests $(PRESET)

# The real program through a full disk, read-only settings, a folder in place and its peers going away
# and coming back (scripts/fault-run); CI runs it after `make test`.
faults: build
	@bash scripts/fault-run $(BUILD_DIR)/TALVORN/TALVORN

# The Debian package of the optimised build (CPack; dependencies found by dpkg-shlibdeps), written to
# build-release/talvorn_<version>_<arch>.deb. Install it with `sudo apt install ./build-release/talvorn_*.deb`.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@cd build-release && cpack -G DEB

# Benchmarks run on the optimised build: the Google Benchmark programs, then the real start until the
# first window is mapped, then typing shortcuts from the last key to the text in another window, then
# an arrangement hot key until another process's window is confirmed at its new frame, then the
# heaviest sheets from the click to their window painted, then ZIP create, list and extract against bsdtar,
# then the disk-space scan beside du, the duplicate finder beside its read floor, fdupes and rdfind, and
# sound conversion beside the ffmpeg command line at the same settings, then each slide of the first-run
# tour shown for a minute.
bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@build-release/bench/talvorn_bench
	@bash scripts/bench-start
	@bash scripts/bench-dashboard
	@bash scripts/bench-typing
	@bash scripts/bench-windows
	@bash scripts/bench-clipboard
	@bash scripts/bench-picker
	@bash scripts/bench-sheets
	@bash scripts/bench-capture
	@bash scripts/bench-archives
	@bash scripts/bench-diskspace
	@bash scripts/bench-duplicates
	@bash scripts/bench-filetools
	@bash scripts/bench-tour

# The decoders of outside input under libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer
# (Clang): each program runs FUZZ_SECONDS (60 by default). Not part of `make test`, which only replays
# each program's seeds and regression inputs (fuzz/CMakeLists.txt).
fuzz:
	@bash scripts/install-deps --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@bash scripts/run-fuzz

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
