# A thin front door to CMake. Build output goes to build/.
# Standard output of make run carries the report alone, even under another make.
MAKEFLAGS += --no-print-directory
BUILD := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

# Configure and build say a line a step on standard error, their whole
# output going to a log under build/ (shown when a step fails); V=1 or
# VERBOSE=1 shows it all, the compiler's command lines too.
LOUD := $(strip $(V)$(VERBOSE))
BUILD_FLAGS := $(if $(LOUD),--verbose)
CMAKE_BUILD = cmake --build $(1) --parallel $(JOBS) $(BUILD_FLAGS)
# $(call STEP,what it does,log,command): run command quietly, or loudly.
STEP = bash scripts/build_step.sh "$(1)" "$(2)" "$(LOUD)" $(3)
comma := ,

HOST_CONFIG := -DCMAKE_BUILD_TYPE=Release -DPCDEMO_DOS_DIR=
# make run's first configure leaves the tests out, so that it needs only
# the demonstration's packages; a build folder that has them keeps them.
RUN_CONFIG := $(HOST_CONFIG) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DPCDEMO_TESTS=OFF)

.PHONY: all configure host run test deps dos install web clean bench-demo fuzz fuzz-dos bench bench-record

all: host

# The packages of one purpose (scripts/packages/PURPOSE.txt); test is every list.
PURPOSE ?= test
deps:
	@bash scripts/install-deps.sh $(PURPOSE)

# The host build makes the DOS programs too, in build/dos, with the DOS
# toolchain as a project of its own; its tests run them.
configure:
	@bash scripts/install-deps.sh host
	@$(call STEP,make: configuring $(BUILD)/,$(BUILD)/configure.log,cmake -S . -B $(BUILD) $(HOST_CONFIG) -DPCDEMO_TESTS=ON) >&2

host: configure
	@$(call STEP,make: building the host programs$(comma) the tests and the DOS programs,$(BUILD)/build.log,$(call CMAKE_BUILD,$(BUILD))) >&2

# Only what the demonstration and pcsim need, every step on standard
# error: standard output carries the report alone.
run:
	@bash scripts/install-deps.sh run
	@$(call STEP,make run: configuring $(BUILD)/,$(BUILD)/configure.log,cmake -S . -B $(BUILD) $(RUN_CONFIG)) >&2
	@$(call STEP,make run: building the demonstration and pcsim,$(BUILD)/build.log,$(call CMAKE_BUILD,$(BUILD)) --target demo pcsim pcdemo_live) >&2
	@echo "make run: running $(BUILD)/demo" >&2
	@./$(BUILD)/demo

# The DOS build alone, in the folder where the host build keeps it.
dos:
	@bash scripts/install-deps.sh dos
	@$(call STEP,make dos: configuring $(BUILD)/dos/,$(BUILD)/dos-configure.log,cmake -S . -B $(BUILD)/dos -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/dos-toolchain.cmake) >&2
	@$(call CMAKE_BUILD,$(BUILD)/dos)

# Everything the host build made, under PREFIX (as cmake --install does).
install: host
	@cmake --install $(BUILD) --prefix $(abspath $(PREFIX))

# The web page, into build/web/, with Debian's Emscripten (web/page.cmake
# says why NODE_PATH and PKG_CONFIG_LIBDIR); open build/web/index.html.
web:
	@bash scripts/install-deps.sh web
	@NODE_PATH=/usr/share/nodejs PKG_CONFIG_LIBDIR= emcmake cmake -S web -B $(BUILD)/web-build -DCMAKE_BUILD_TYPE=Release -DPCDEMO_PAGE_DIR=$(CURDIR)/$(BUILD)/web >/dev/null
	@NODE_PATH=/usr/share/nodejs $(call CMAKE_BUILD,$(BUILD)/web-build)

# Everything, twice: a plain build, then AddressSanitizer and
# UndefinedBehaviorSanitizer, with a short run of the fuzzer between them
# (so that CTest's summary closes the output). The DOSBox checks (label dos)
# and the build of a project of one's own (label build) run in the first
# pass only: the sanitizers add nothing to them. Any
# failure stops here with a non-zero status.
test: deps host
	ctest --test-dir $(BUILD) --output-on-failure --parallel $(JOBS)
	@bash fuzz/run_fuzzer.sh $(FUZZ_TEST_SECONDS)
	@bash fuzz/dos_program/run_fuzzer.sh $(FUZZ_DOS_TEST_SECONDS)
	@$(call STEP,make test: configuring $(BUILD)/asan/,$(BUILD)/asan-configure.log,cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DPCDEMO_SANITIZE=ON -DPCDEMO_DOS_DIR=$(CURDIR)/$(BUILD)/dos) >&2
	@$(call STEP,make test: building the sanitizer build,$(BUILD)/asan-build.log,$(call CMAKE_BUILD,$(BUILD)/asan)) >&2
	ctest --test-dir $(BUILD)/asan --output-on-failure --parallel $(JOBS) --label-exclude 'dos|build'

clean:
	rm -rf $(BUILD)

# How long the real-time demonstration takes, against its expected 13.00 s.
bench-demo:
	@bash bench/demo_wall_time.sh

# The routine-set fuzzer (clang, ASan, UBSan): a short run is part of test;
# this one runs longer and keeps its working corpus in build/fuzz/corpus.
FUZZ_SECONDS ?= 300
FUZZ_TEST_SECONDS ?= 30
FUZZ_DOS_TEST_SECONDS ?= 20
fuzz: deps
	@WORK_CORPUS=$(CURDIR)/$(BUILD)/fuzz/corpus bash fuzz/run_fuzzer.sh $(FUZZ_SECONDS)

# The DOS program fuzzer (random bytes as a .COM under pcsim's processor);
# its working corpus is kept in build/fuzz-dos/corpus.
fuzz-dos: deps
	@mkdir -p $(BUILD)/fuzz-dos/corpus
	@WORK_CORPUS=$(CURDIR)/$(BUILD)/fuzz-dos/corpus bash fuzz/dos_program/run_fuzzer.sh $(FUZZ_SECONDS)

# Builds everything and writes the benchmark table to build/bench/RESULTS.md;
# bench-record makes it the table of bench/RESULTS.md, a deliberate step.
bench: deps
	@bash bench/run_benchmarks.sh

bench-record:
	@bash bench/record_results.sh
