# The two commands of a bare machine, over CMake. `make run` installs what the programs
# need (only what is missing), builds Release and starts hazocell on an example pattern;
# `make test` installs what the tests need too, builds, and runs every test.
#
#   make run            hazocell on patterns/glider.txt (PATTERN=... for another)
#   make run-vekcell    vekcell on patterns/vglider.txt (VPATTERN=...)
#   make test           the whole suite under ctest
#   make build          only install and build
BUILD ?= build
JOBS ?= $(shell nproc)
PATTERN ?= patterns/glider.txt
VPATTERN ?= patterns/vglider.txt

.PHONY: build run run-vekcell test deps-run deps-test
# One apt-get at a time, and the build before the tests, under make -j too.
.NOTPARALLEL:

deps-run:
	scripts/install-deps.sh run

deps-test:
	scripts/install-deps.sh test

# Configuring again is cheap and picks up a library installed since.
build: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/hazocell $(PATTERN)

run-vekcell: build
	./$(BUILD)/vekcell $(VPATTERN)

# The tests are asked for by name: a build made before GoogleTest was installed has
# them off in its cache.
test: CMAKE_ARGS += -DCELLS_TESTS=ON
test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
