# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)
BUILD := build
# What `make run` runs: the executable, the windows it loads, and the previewer with its command.
# `make app` builds just these; `make build` and `make test` build all, tests and benchmarks too.
RUN_TARGETS := Brindleaf BrindleafApp BrindleafPreview brindleaf-preview BrindleafCommand

.PHONY: deps configure build app test run bench asan fuzz clean

deps:
	@scripts/install-deps

configure:
	@cmake --preset default >/dev/null

build: deps configure
	@cmake --build $(BUILD) -j $(JOBS)

app: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

test: deps
	@cmake --preset default >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --preset default -j $(JOBS)

# With no ARGS: on a display, open the application at its home window; without one, show the
# differences of the two sample files. Status 1 ("they differ") is an answer, not a failure, with or
# without ARGS; only 2 (trouble) fails.
run: app
ifeq ($(strip $(ARGS)),)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/bin/brindleaf; \
	else \
	  $(BUILD)/bin/brindleaf --diff share/samples/greeting-left.txt share/samples/greeting-right.txt; \
	fi; \
	  status=$$?; [ $$status -le 1 ] || exit $$status
else
	@$(BUILD)/bin/brindleaf $(ARGS); \
	  status=$$?; [ $$status -le 1 ] || exit $$status
endif

bench: build
	@for b in $(BUILD)/bin/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.05 || exit 1; done

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf build build-debug build-asan build-fuzz
