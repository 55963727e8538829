# The two set-up commands of the README: `make demo` and `make test`.
GENERATOR := -G Ninja
CMAKE_FLAGS := -DOVRIN_WERROR=ON
DEBUG_DIR := build/debug
ASAN_DIR := build/asan
JOBS ?= $(shell nproc)

.PHONY: deps build demo test test-plain test-asan clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(DEBUG_DIR) $(GENERATOR) $(CMAKE_FLAGS) -DOVRIN_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(DEBUG_DIR) --target ovrin -j $(JOBS)

# Builds ovrin and shows it at work on the bundled demo database.
demo: build
	@scripts/demo $(DEBUG_DIR)/apps/cli/ovrin

# Builds and runs every test twice: plainly, then under ASan and UBSan.
test: deps test-plain test-asan

test-plain:
	@cmake -S . -B $(DEBUG_DIR) $(GENERATOR) $(CMAKE_FLAGS) -DOVRIN_BUILD_TESTS=ON >/dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)
	@ctest --test-dir $(DEBUG_DIR) --output-on-failure -j $(JOBS)

test-asan:
	@cmake -S . -B $(ASAN_DIR) $(GENERATOR) $(CMAKE_FLAGS) -DOVRIN_BUILD_TESTS=ON -DOVRIN_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf build
