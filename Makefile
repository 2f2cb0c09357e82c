# The two commands of a bare machine, over CMake. `make run` installs what the programs
# need (only what is missing), builds Release and starts hazocell on an example pattern;
# `make test` installs what the tests need too, builds, and runs every test.
#
#   make run            hazocell on patterns/glider.txt (PATTERN=... for another)
#   make run-vekcell    vekcell on patterns/vglider.txt (VPATTERN=...)
#   make test           the whole suite under ctest
#   make build          only install and build (everything, the tests if configured)
#   make web            the web page in build-web/web/ (serve it, e.g. with
#                       python3 -m http.server -b 127.0.0.1 -d build-web/web)
#   make test-web       the web page's tests, against the native build too
BUILD ?= build
JOBS ?= $(shell nproc)
PATTERN ?= patterns/glider.txt
VPATTERN ?= patterns/vglider.txt

WEB_BUILD ?= build-web

.PHONY: configure build run run-vekcell test deps-run deps-test web test-web
# One apt-get at a time, and the build before the tests, under make -j too.
.NOTPARALLEL:

deps-run:
	scripts/install-deps.sh run

deps-test:
	scripts/install-deps.sh test

# Configuring again is cheap and picks up a library installed since.
configure: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only the program that runs: with GoogleTest installed, the whole build would compile
# the test suite and the benchmarks too.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target hazocell
	./$(BUILD)/hazocell $(PATTERN)

run-vekcell: configure
	cmake --build $(BUILD) -j$(JOBS) --target vekcell
	./$(BUILD)/vekcell $(VPATTERN)

# The tests are asked for by name: a build made before GoogleTest was installed has
# them off in its cache.
test: CMAKE_ARGS += -DCELLS_TESTS=ON
test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The page needs xterm.js and the GIF encoder from npm (package-lock.json), copied into it.
web:
	scripts/install-deps.sh web
	npm ci --ignore-scripts --no-audit --no-fund
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(WEB_CMAKE_ARGS)
	cmake --build $(WEB_BUILD) -j$(JOBS)

# The Node batch builds are compared with the native programs of $(BUILD).
test-web: WEB_CMAKE_ARGS += -DCELLS_NATIVE_BUILD=$(abspath $(BUILD))
test-web: build web
	ctest --test-dir $(WEB_BUILD) --output-on-failure -j$(JOBS)
