# The two set-up commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: build play test bench format clean

# A play build: the game and its content tools, no test programs.
build:
	@scripts/install-deps play
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/minimart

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

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
