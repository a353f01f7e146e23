# Thin wrapper around CMake: `make`, `make test`, `make demo`.
BUILD     ?= build
ASAN      := $(BUILD)/asan
JOBS      ?= $(shell nproc)
GENERATOR := -G Ninja

.PHONY: all deps configure test unit-asan demo clean

all: deps configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/ensure_deps.sh

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Every test: the full build's ctest, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: all unit-asan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

unit-asan: deps
	@test -f $(ASAN)/build.ninja || cmake -S . -B $(ASAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKORVANTA_SANITIZE=ON -DKORVANTA_UNIT_TESTS_ONLY=ON
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS) -L unit

demo: all
	@echo "The programs are not built yet: 'make demo' arrives with the starter and the installer."

clean:
	rm -rf $(BUILD)
