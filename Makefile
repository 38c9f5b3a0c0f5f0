# make run   - install what is missing, build, run the example game
# make test  - install what is missing, build (plain and sanitizer builds), run every test
# make bench - build and print the benchmark figures

BUILD := build
SANITIZE_BUILD := build-sanitize
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps build build-sanitize run test test-plain bench clean

all: build

deps:
	@./tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

build-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j$(JOBS)

run: build
	@./tools/run-example.sh $(BUILD)

# Every test of the plain build, then every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, all on one Xvfb server.
test: build build-sanitize
	@./tools/run-tests.sh $(BUILD) $(SANITIZE_BUILD)

# The plain build's tests only (quicker while working).
test-plain: build
	@./tools/run-tests.sh $(BUILD)

bench: build
	@./tools/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
