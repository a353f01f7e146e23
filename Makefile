# Thin wrapper around CMake: `make`, `make demo`, `make test`, `make install`,
# `make deb`.
BUILD     ?= build
ASAN      := $(BUILD)/asan
DEB       := $(BUILD)/deb
# Seconds each fuzz target runs in `make test`; 0 skips fuzzing.
FUZZ_SECONDS ?= 15
JOBS      ?= $(shell nproc)
PREFIX    ?= /usr/local
CONFIGURE := scripts/configure.sh
# Further CMake options for the package's build; the window is its own package.
DEB_OPTIONS ?= -DKORVANTA_WINDOW=ON

.PHONY: all deps configure test test-own test-asan fuzz dist demo install uninstall deb clean

# The kit alone: build tools and run-time libraries, no test tools. A build
# folder that `make test` configured keeps its tests.
all: deps configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/ensure_deps.sh build

configure:
	@$(CONFIGURE) $(BUILD) keep -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -- \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)

# Every test, the quickest verdict first: the build's own tests, then the
# whole journey again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the ThreadSanitizer run (`make tsan`), then every fuzz target at once
# for FUZZ_SECONDS. The sanitizer builds (the fuzz targets part of the
# first) are made meanwhile on the cores the first build leaves idle and run their tests once made
# (scripts/make_test.sh; their logs in $(BUILD)/logs).
test:
	scripts/make_test.sh $(BUILD) $(JOBS) $(FUZZ_SECONDS)

# The steps of `make test` one at a time.
test-own:
	@scripts/ensure_deps.sh build test
	@$(CONFIGURE) $(BUILD) set -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKORVANTA_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	@scripts/ensure_deps.sh build test
	@scripts/configure_sanitizers.sh $(ASAN)
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

# The platform's, the frontends' and the end-to-end tests again under
# ThreadSanitizer: the frontends' threads, the tone drainer and the
# program share the machine (built with clang in $(BUILD)/tsan). The demo
# main module is built apart without the sanitizer and cannot load this
# build's PNG module, so the tests of its picture dumps are left out; so are
# the tests that need the whole kit built and installed (the installed kit,
# the browser tests), which this build does not make, and the one that
# kills a program with deadly signals, which the sanitizer's own handlers
# answer in its place.
.PHONY: tsan tsan-build
tsan: tsan-build
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD)/tsan --output-on-failure -j $(JOBS) -L "unit|e2e" \
	  -E "_NOT_BUILT|^TitlePicturesRun|^OwnTitles|^InstalledKit|^web_|^PtyFixture.EachEndingSignal"

# The ThreadSanitizer build alone, without running its tests.
tsan-build:
	@scripts/ensure_deps.sh build test-packages
	@test -f $(BUILD)/tsan/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(BUILD)/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTA_TSAN=ON -DBUILD_TESTING=ON
	cmake --build $(BUILD)/tsan -j $(JOBS) --target platform_tests frontends_tests e2e_tests

# Every fuzz target at once (at most one per core), each for FUZZ_SECONDS
# under AddressSanitizer and UBSan, from the seeds in fuzz/corpus; they are
# part of the sanitizer build.
fuzz:
	@scripts/ensure_deps.sh build test
	@scripts/configure_sanitizers.sh $(ASAN)
	cmake --build $(ASAN) -j $(JOBS) --target fuzzers
	scripts/run_fuzzers.sh $(ASAN)/tests $(FUZZ_SECONDS) fuzz/corpus

# The seventeen distribution files in $(BUILD)/dist (also part of all).
dist: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target dist

demo: all
	scripts/demo.sh $(BUILD)

# The programs (stripped), the sample distribution, the man pages and the
# docs under $(DESTDIR)$(PREFIX); the programs are built for $(PREFIX).
install: deps
	@$(CONFIGURE) $(BUILD) keep -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -- \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --strip

# Removes what `make install` put (with the same DESTDIR), as its manifest
# in $(BUILD) lists it.
uninstall:
	DESTDIR=$(DESTDIR) scripts/uninstall.sh $(BUILD)/install_manifest.txt

# Debian packages of a build of their own for /usr, checked with lintian
# and by an installation with the extracted programs.
deb:
	@scripts/ensure_deps.sh build deb
	@$(CONFIGURE) $(DEB) set -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr $(DEB_OPTIONS)
	cmake --build $(DEB) -j $(JOBS)
	cd $(DEB) && cpack -G DEB
	scripts/check_deb.sh $(DEB)

clean:
	rm -rf $(BUILD)
