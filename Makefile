# The two set-up commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps build play test bench format clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/minimart

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

# The window halves of bench_render and bench_particles need a display: without one they run
# under Xvfb.
WITH_DISPLAY = $(if $(DISPLAY),,xvfb-run -a)

bench: build
	./build/release/bench_frames
	./build/release/bench_layout
	$(WITH_DISPLAY) ./build/release/bench_render
	$(WITH_DISPLAY) ./build/release/bench_particles

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
