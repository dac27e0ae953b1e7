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

# The window half of bench_render needs a display: without one it runs under Xvfb.
bench: build
	./build/release/bench_frames
	./build/release/bench_layout
	if [ -n "$$DISPLAY" ]; then ./build/release/bench_render; else xvfb-run -a ./build/release/bench_render; fi

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
