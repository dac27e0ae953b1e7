# The two set-up commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: build play demo test bench fuzz monkey format clean install uninstall deb web web-serve \
  test-web bench-web

# A play build: the game and its content tools, no test programs.
build:
	@scripts/install-deps play
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/minimart

# The whole game played headless from the title screen through all five activities and back, with
# a screenshot of every scene; checks that it ended normally and went through every scene.
DEMO = build/demo

demo: build
	tests/e2e/whole_game.sh ./build/release/minimart . $(DEMO)
	@echo "demo: screenshots, trace and data folder in $(DEMO)/"

# The play build installed under PREFIX (default /usr/local), DESTDIR put in front of every path
# as packagers do; `make uninstall` with the same DESTDIR removes what it installed.
PREFIX ?= /usr/local

install: build
	@scripts/install-deps package
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	@test -f build/release/install_manifest.txt || { echo "uninstall: nothing was installed from build/release"; exit 1; }
	sed 's|^|$(DESTDIR)|' build/release/install_manifest.txt | xargs -d '\n' rm -f --
	for d in "$(DESTDIR)$(PREFIX)/share/minimart" "$(DESTDIR)$(PREFIX)/share/doc/minimart"; do \
	  if [ -d "$$d" ]; then find "$$d" -depth -type d -empty -delete; fi; done

# The Debian package, build/deb/minimart_<version>_<arch>.deb: the game as installed under /usr,
# its library packages as dependencies; checked (unpacked and moved, run, validated, lintian) by
# tests/package/deb_test.sh, which make test runs.
deb:
	@scripts/install-deps package
	cmake --preset deb >/dev/null
	cmake --build --preset deb -j $(JOBS)
	cd build/deb && cpack -G DEB

# Every test, in the sanitizer build (catches a use after free) and in a release build (shows an
# address reused after free, which the sanitizer's allocator hides); then the network tests under
# ThreadSanitizer (the network code's threads), in a build of their own.
test:
	@scripts/install-deps test
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz-targets; fi
	ctest --preset debug -j $(JOBS)
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)
	ctest --preset release-tests -j $(JOBS)
	$(MAKE) --no-print-directory tsan
	$(MAKE) --no-print-directory deb
	tests/package/deb_test.sh build/deb/minimart_*.deb

# The network tests alone under ThreadSanitizer (build/tsan).
.PHONY: tsan
tsan:
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target net_tests
	ctest --preset tsan -j $(JOBS)

# A long monkey run in the release build: MONKEY_SEEDS (default 1 to 8) side by side, each with
# MONKEY_INPUTS random inputs (default 100000); traces and replay files in build/monkey/. The
# sanitizer build's monkey: MONKEY_BIN=build/debug/minimart (after make test).
MONKEY_BIN ?= build/release-tests/minimart

monkey:
	@scripts/install-deps test
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS) --target minimart
	scripts/monkey-run $(MONKEY_BIN) build/monkey

# The window halves of bench_render and bench_particles need a display: without one they run
# under Xvfb.
WITH_DISPLAY = $(if $(DISPLAY),,xvfb-run -a)
BENCH = ./build/release-tests

bench:
	@scripts/install-deps test
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)
	$(BENCH)/bench_frames
	$(BENCH)/bench_layout
	$(WITH_DISPLAY) $(BENCH)/bench_render
	$(WITH_DISPLAY) $(BENCH)/bench_particles
	$(WITH_DISPLAY) $(BENCH)/bench_scenes
	$(BENCH)/bench_launch

# The fuzzers (libFuzzer with clang, docs/fuzzing.md), each for FUZZ_SECONDS: the promotion
# feeds' item extraction (fuzz-feed), layout documents, particle documents, input scripts and
# pictures (fuzz-layout, fuzz-particles, fuzz-script, fuzz-picture), the last four against the
# engine built with clang in build/fuzz. `make fuzz` runs them all, one after the other. Crashing
# inputs are written to build/fuzz/.
FUZZ_SECONDS ?= 60
FUZZ_KINDS = layout particles script picture
.PHONY: fuzz-feed fuzz-build fuzz-targets $(addprefix fuzz-,$(FUZZ_KINDS))

fuzz: fuzz-feed $(addprefix fuzz-,$(FUZZ_KINDS))

fuzz-feed:
	@scripts/install-deps fuzz
	mkdir -p build/fuzz/corpus/feed
	clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. \
	  tests/fuzz/feed_items_fuzz.cpp promotion/feed_items.cpp -o build/fuzz/feed_items_fuzz
	./build/fuzz/feed_items_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  -artifact_prefix=build/fuzz/ build/fuzz/corpus/feed tests/fuzz/corpus/feed

fuzz-build:
	@scripts/install-deps fuzz
	$(MAKE) --no-print-directory fuzz-targets

# The fuzz targets alone (make test builds them for its short fuzz runs when clang is there).
fuzz-targets:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_KINDS))

$(addprefix fuzz-,$(FUZZ_KINDS)): fuzz-%: fuzz-build
	tests/fuzz/run.sh build/fuzz $* -max_total_time=$(FUZZ_SECONDS) -max_len=16384

# The fault runs in full (docs/faults.md): every asset file missing, cut and garbage in turn, and
# FAULT_CUTS kills of the store, in the release build and then the sanitizer build (make test runs
# a sample of the assets and 200 kills).
FAULT_CUTS ?= 1000
FAULT_JOBS ?= 8
.PHONY: faults

faults:
	@scripts/install-deps test
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	tests/e2e/asset_faults.sh build/release-tests/minimart . --all --jobs $(FAULT_JOBS)
	tests/e2e/asset_faults.sh build/debug/minimart . --all --jobs $(FAULT_JOBS)
	MINIMART_KILL_CUTS=$(FAULT_CUTS) build/release-tests/store_kill_test
	MINIMART_KILL_CUTS=$(FAULT_CUTS) build/debug/store_kill_test

# The game in a web browser (docs/web.md): the site in build/web/, index.html at its top. Its C
# libraries are built once from Debian's source packages (scripts/web-deps, kept in
# build/web-deps/). make web-serve serves the site on 127.0.0.1, port 8000 unless PORT says.
PORT ?= 8000
# Debian's emscripten finds its JavaScript parser (node-acorn) there, whichever node runs it.
web: export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

web:
	@scripts/install-deps web
	JOBS=$(JOBS) scripts/web-deps
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)
	@echo "web: the site is in build/web/"

web-serve: web
	@echo "web-serve: http://127.0.0.1:$(PORT)/"
	python3 -m http.server --bind 127.0.0.1 --directory build/web $(PORT)

# The browser test (tests/web/site_test.mjs): the site in Debian's chromium, its screenshots
# against the headless game's. Not part of make test, so that the desktop's tests need no web
# toolchain; .ci/run runs both.
test-web: web build
	node tests/web/site_test.mjs build/web build/release/minimart build/web-test

# The browser build's figures (docs/performance.md): site size, start, tap, frames, heap over a
# monkey run of MONKEY_SECONDS (default 120).
bench-web: web
	node bench/web_bench.mjs build/web

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
