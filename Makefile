# The commands a person types. Everything builds into build/ (Release), programs into build/bin/.
BUILD      ?= build
TYPE       ?= Release
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# A Release build is guided by a profile of the programs running the golden cases (PGO=off: not).
PGO        ?= on
PGO_BUILD   = sh tools/pgo_build.sh $(1) $(JOBS) $(2) -- $(if $(wildcard $(1)/CMakeCache.txt),,$(GENERATOR)) \
              -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

.PHONY: all build configure test run install clean test-asan bench fuzz

all: build

configure:
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS); \
	fi

ifeq ($(PGO)$(TYPE),onRelease)
build:
	$(call PGO_BUILD,$(BUILD))
else
build: configure
	cmake --build $(BUILD) -j $(JOBS)
endif

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 900 -j $(JOBS)

# The whole suite under ASan and UBSan, in its own build directory (ASAN_BUILD).
ASAN_BUILD ?= build-asan
test-asan:
	$(MAKE) test BUILD=$(ASAN_BUILD) TYPE=Debug CMAKE_FLAGS="-DVANTOR_SANITIZE=ON $(CMAKE_FLAGS)"

# Fuzzing: build-fuzz with clang (libFuzzer, ASan, UBSan), then every target at once for
# FUZZ_SECONDS each. New inputs go to build-fuzz/corpus/<target>, crashes to build-fuzz/findings/,
# each target's log to build-fuzz/<target>.log.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_generator_run fuzz_compiled_screen fuzz_field_editor fuzz_selector_form fuzz_menu fuzz_key_script
FUZZ_CFLAGS  := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz:
	@if [ ! -f build-fuzz/CMakeCache.txt ]; then \
	  cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTOR_FUZZ=ON -DVANTOR_TESTS=OFF \
	    -DCMAKE_C_FLAGS="$(FUZZ_CFLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_CFLAGS)"; \
	fi
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@mkdir -p build-fuzz/findings
	@cd build-fuzz && for t in $(FUZZ_TARGETS); do \
	  mkdir -p corpus/$$t; \
	  case $$t in fuzz_generator_run|fuzz_compiled_screen) dict=-dict=$(CURDIR)/fuzz/generator.dict;; *) dict=;; esac; \
	  ( fuzz/$$t $$dict -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 -close_fd_mask=3 \
	      -print_final_stats=1 -artifact_prefix=$(CURDIR)/build-fuzz/findings/$$t- \
	      $(CURDIR)/build-fuzz/corpus/$$t $(CURDIR)/fuzz/corpus/$$t > $$t.log 2>&1; \
	    echo "$$t: exit $$? ($$(grep -ao 'stat::number_of_executed_units: *[0-9]*' $$t.log | grep -o '[0-9]*$$') runs, $$(grep -ao 'cov: [0-9]*' $$t.log | tail -1))" ) & \
	done; wait
	@if ls build-fuzz/findings/* >/dev/null 2>&1; then echo "findings in build-fuzz/findings/"; exit 1; fi

run: build
	@sh tools/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

# The generator (Release, build-bench/, trained afresh as every Release build is) against its peer
# engines; the report goes to build-bench/RESULTS.md. BENCH_FLAGS passes options on (e.g. --runs 11,
# --strict, --no-tmux).
bench:
	rm -rf build-bench/pgo-profile
	$(call PGO_BUILD,build-bench,generator)
	sh bench/install_peers.sh
	python3 bench/run_bench.py --bin build-bench/bin --results build-bench/RESULTS.md $(BENCH_FLAGS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
