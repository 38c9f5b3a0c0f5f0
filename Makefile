# make run   - install what is missing, build, run the example game
# make test  - install what is missing, build (plain, sanitizer, Windows and browser builds), run every test
# make bench - build and print the benchmark figures
# make fuzz  - build the fuzz targets (clang, build-fuzz/) and run each FUZZ_SECONDS seconds
# make windows - cross-compile the Windows engine (build-windows/nimbrel.exe and what it needs)
# make test-windows - run the engine tests against it under Wine
# make web - build the browser engine (build-web/nimbrel.js, nimbrel.wasm and the page)
# make test-web - run the browser tests against it in headless Chromium

BUILD := build
SANITIZE_BUILD := build-sanitize
FUZZ_BUILD := build-fuzz
WINDOWS_BUILD := build-windows
WEB_BUILD := build-web
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 10
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps build build-sanitize run test test-plain bench clean build-fuzz fuzz windows \
  test-windows web test-web

all: build

deps:
	@./tools/install-deps.sh

build: deps
	@./tools/build-player-libs.sh --list $(BUILD)/player-libs.list
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

build-sanitize: deps
	@./tools/build-player-libs.sh --list $(SANITIZE_BUILD)/player-libs.list
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j$(JOBS)

# The fuzz targets, built with clang in their own directory.
build-fuzz: deps
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)

# Every fuzz target for FUZZ_SECONDS seconds (make fuzz FUZZ_SECONDS=600); what they find is
# kept in build-fuzz/corpus/, crashes in build-fuzz/crashes/.
fuzz: build-fuzz
	@./tools/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The Windows engine, cross-compiled with MinGW-w64 against libraries built from Debian's source
# packages (built once per machine into a cache: tools/build-windows-deps.sh).
windows: deps
	@./tools/build-windows-deps.sh --list $(WINDOWS_BUILD)/deps.list
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DNIMBREL_WINDOWS_DEPS=$(abspath $(WINDOWS_BUILD))/deps.list -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j$(JOBS)

# The engine tests that need nothing Linux-only, run against the Windows engine under Wine.
test-windows: windows build
	@./tools/run-windows-tests.sh $(WINDOWS_BUILD) $(BUILD)

# The browser engine, built with Debian's emscripten against libraries built from Debian's source
# packages (once per machine into a cache: tools/build-web-deps.sh).
web: deps
	@./tools/build-web-deps.sh --list $(WEB_BUILD)/deps.list
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DNIMBREL_WEB_DEPS=$(abspath $(WEB_BUILD))/deps.list >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j$(JOBS)

run: build
	@./tools/run-example.sh $(BUILD)

# Every test of the plain build, then every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, all on one Xvfb server; then the Windows engine's under Wine. The
# Windows and browser libraries are built in the background meanwhile; the benchmarks are built
# (not run), so that a change that breaks one shows here. Last, the browser engine's tests in
# headless Chromium (tools/run-all-tests.sh).
test: deps
	@MAKE='$(MAKE)' ./tools/run-all-tests.sh $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) \
	  $(WEB_BUILD) $(FUZZ_TEST_SECONDS)

# The browser engine's tests in headless Chromium (tests/web).
test-web: web build
	@./tools/run-web-tests.sh $(WEB_BUILD) $(BUILD)

# The plain build's tests only (quicker while working).
test-plain: build
	@./tools/run-tests.sh $(BUILD)

# An engine that cannot be built (say the machine cannot fetch its libraries) leaves its figures
# out, saying so; the others are measured all the same.
bench: build
	@$(MAKE) web || echo "make bench: the browser engine could not be built (above)"
	@if $(MAKE) windows && cmake --build $(WINDOWS_BUILD) --target gl_bench -j$(JOBS) >/dev/null; then \
	  windows=built; else windows=failed; fi; \
	  NIMBREL_BENCH_WINDOWS=$$windows ./tools/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD)
