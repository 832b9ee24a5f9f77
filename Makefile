# make run: install what is missing, build, start the desktop application.
# make test: install what is missing, build, run every test.
# make bench: build the benchmarks in a release build of their own, run the history benchmark.
BUILD ?= build
# Compile jobs: as many as the cores and the memory available allow (scripts/build-jobs).
JOBS ?= $(shell scripts/build-jobs)

.PHONY: run test build configure deps bench checks

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/morvik $(ARGS)

# The house as it is drawn: includes only run down, only the engine writes a repository, and
# every C++ file keeps the project's format (.clang-format).
checks: deps
	@scripts/include-graph --check
	@scripts/git-writers --check
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror

test: checks build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@if [ -f ui/package.json ]; then cd ui && MORVIK_TEST_HOST=$(abspath $(BUILD))/morvik-test-host npm test --silent; fi

# The benchmarks measure a release build of their own (figures of the debug build would mislead),
# with the same compile jobs as every other build; the headless host is built there too.
bench: deps
	@cmake -S . -B $(BUILD)/bench-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_UI=OFF \
	  -DMORVIK_BENCH_REPOS=$(abspath $(BUILD))/bench-repos >/dev/null
	@cmake --build $(BUILD)/bench-release -j $(JOBS) --target morvik-test-host
	@cmake --build $(BUILD)/bench-release -j $(JOBS) --target benchmarks
