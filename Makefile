# The two set-up commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: build play demo test bench fuzz format clean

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

# Every test, in the sanitizer build (catches a use after free) and in a release build (shows an
# address reused after free, which the sanitizer's allocator hides).
test:
	@scripts/install-deps test
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)
	cmake --preset release-tests >/dev/null
	cmake --build --preset release-tests -j $(JOBS)
	ctest --preset release-tests -j $(JOBS)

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

# The promotion feeds' item extraction under libFuzzer, with clang in a build folder of its own, for
# a bounded time (FUZZ_SECONDS). Not part of `make test`: it needs clang.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps fuzz
	mkdir -p build/fuzz/corpus
	clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. \
	  tests/fuzz/feed_items_fuzz.cpp promotion/feed_items.cpp -o build/fuzz/feed_items_fuzz
	./build/fuzz/feed_items_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  build/fuzz/corpus tests/fuzz/corpus

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
