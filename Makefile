# make run: install what is missing, build, start the desktop application.
# make test: install what is missing, build, run every test.
BUILD ?= build
# Compile jobs: as many as the cores and the memory available allow (scripts/build-jobs).
JOBS ?= $(shell scripts/build-jobs)

.PHONY: run test build configure deps bench

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/morvik $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@if [ -f ui/package.json ]; then cd ui && MORVIK_TEST_HOST=$(abspath $(BUILD))/morvik-test-host npm test --silent; fi

bench: build
	@cmake --build $(BUILD) --target benchmarks
