# The two set-up commands of the README: `make demo` and `make test`.
GENERATOR := -G Ninja
CMAKE_FLAGS := -DOVRIN_WERROR=ON
DEBUG_DIR := build/debug
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
FUZZ_DIR := build/fuzz
BENCH_DIR := build/bench
RELEASE_DIR := build/release
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: deps build demo install test format-check test-plain test-asan test-tsan fuzz bench clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(DEBUG_DIR) $(GENERATOR) $(CMAKE_FLAGS) -DOVRIN_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(DEBUG_DIR) --target ovrin -j $(JOBS)

# Builds ovrin and shows it at work on the bundled demo database.
demo: build
	@scripts/demo $(DEBUG_DIR)/apps/cli/ovrin

# Builds ovrin optimised in its own folder and installs it as PREFIX/bin/ovrin
# (PREFIX=$HOME/.local needs no root).
install: deps
	@cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DOVRIN_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) --target ovrin -j $(JOBS)
	@cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

# Checks the format first, then builds and runs every test twice: plainly, then
# under ASan and UBSan; then the concurrency tests under ThreadSanitizer.
test: deps format-check test-plain test-asan test-tsan fuzz

# Fails on any tracked C++ source that does not match .clang-format.
format-check: deps
	@git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format --dry-run --Werror

test-plain:
	@cmake -S . -B $(DEBUG_DIR) $(GENERATOR) $(CMAKE_FLAGS) -DOVRIN_BUILD_TESTS=ON >/dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)
	@ctest --test-dir $(DEBUG_DIR) --output-on-failure -j $(JOBS)

test-asan:
	@cmake -S . -B $(ASAN_DIR) $(GENERATOR) $(CMAKE_FLAGS) -DOVRIN_BUILD_TESTS=ON -DOVRIN_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# The tests that run threads (the pool and its workers, joined reads, the
# MCP server and the end-to-end runs of the binary) under ThreadSanitizer.
TSAN_TARGETS := ovrin ovrin_db_core_tests ovrin_db_app_tests ovrin_agent_access_tests \
	ovrin_cli_tests ovrin_e2e_tests
test-tsan:
	@cmake -S . -B $(TSAN_DIR) $(GENERATOR) $(CMAKE_FLAGS) -DOVRIN_BUILD_TESTS=ON -DOVRIN_TSAN=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TARGETS)
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir $(TSAN_DIR) \
		--output-on-failure -j $(JOBS) -R '^(db_core|db_app|agent_access|cli|e2e)$$'

# Runs every libFuzzer target for a bounded time; any crash or sanitizer report fails.
fuzz:
	@scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# Builds the benchmarks optimised; see bench/README.md for running them.
bench: deps
	@cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DOVRIN_BUILD_TESTS=OFF -DOVRIN_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)

clean:
	rm -rf build
