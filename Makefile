# A thin front door to CMake. Build output goes to build/.
# Standard output of make run carries the report alone, even under another make.
MAKEFLAGS += --no-print-directory
BUILD := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_BUILD = cmake --build $(1) --parallel $(JOBS)

.PHONY: all configure host run test deps dos web clean bench-demo fuzz fuzz-dos bench bench-record

all: host

deps:
	@bash scripts/install-deps.sh

# The host build makes the DOS programs too, in build/dos, with the DOS
# toolchain as a project of its own; its tests run them.
configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPCDEMO_DOS_DIR= >/dev/null

host: configure
	@$(call CMAKE_BUILD,$(BUILD))

# Only what the demonstration needs, with the build's steps on standard
# error: standard output carries the report alone.
run: deps
	@echo "make run: configuring $(BUILD)/" >&2
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPCDEMO_DOS_DIR= >&2
	@echo "make run: building the demonstration and its window" >&2
	@$(call CMAKE_BUILD,$(BUILD)) --target demo pcdemo_live >&2
	@echo "make run: running $(BUILD)/demo" >&2
	@./$(BUILD)/demo

dos: configure
	@$(call CMAKE_BUILD,$(BUILD)) --target dos_programs

# The web page, into build/web/, with Debian's Emscripten (web/page.cmake
# says why NODE_PATH and PKG_CONFIG_LIBDIR); open build/web/index.html.
web:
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
	@cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DPCDEMO_SANITIZE=ON -DPCDEMO_DOS_DIR=$(CURDIR)/$(BUILD)/dos >/dev/null
	@$(call CMAKE_BUILD,$(BUILD)/asan)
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
