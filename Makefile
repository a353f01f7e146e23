# Thin wrapper around CMake: `make`, `make test`, `make demo`.
BUILD     ?= build
ASAN      := $(BUILD)/asan
FUZZ      := $(BUILD)/fuzz
FUZZ_SECONDS ?= 15
JOBS      ?= $(shell nproc)
GENERATOR := -G Ninja

.PHONY: all deps configure test unit-asan fuzz dist demo clean

all: deps configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/ensure_deps.sh

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Every test: the full build's ctest, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: all unit-asan fuzz
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) tsan JOBS=$(JOBS)

unit-asan: deps
	@test -f $(ASAN)/build.ninja || cmake -S . -B $(ASAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKORVANTA_SANITIZE=ON -DKORVANTA_UNIT_TESTS_ONLY=ON
	cmake --build $(ASAN) -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS) -L unit

# The platform's, the frontends' and the end-to-end tests again under
# ThreadSanitizer: the frontends' threads, the tone drainer and the
# program share the machine (built with clang in $(BUILD)/tsan). The demo
# main module is built apart without the sanitizer and cannot load this
# build's PNG module, so the tests of its picture dumps are left out.
.PHONY: tsan
tsan: deps
	@test -f $(BUILD)/tsan/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(BUILD)/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTA_TSAN=ON
	cmake --build $(BUILD)/tsan -j $(JOBS) --target platform_tests frontends_tests e2e_tests
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD)/tsan --output-on-failure -j $(JOBS) -L "unit|e2e" -E "_NOT_BUILT|^TitlePicturesRun|^OwnTitles"

# Each fuzz target for FUZZ_SECONDS under AddressSanitizer and UBSan.
fuzz: deps
	@test -f $(FUZZ)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(FUZZ) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTA_FUZZ=ON -DKORVANTA_UNIT_TESTS_ONLY=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	scripts/run_fuzzers.sh $(FUZZ)/bin $(FUZZ_SECONDS)

# The seventeen distribution files in $(BUILD)/dist (also part of all).
dist: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target dist

demo: all
	scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
