# The two everyday commands:
#   make demo   install what is missing, build, run the phone against the simulator
#   make test   install what is missing, build, run every test
#   make package   the Debian package zyphone_*.deb, built in build-package
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
PACKAGE_DIR ?= build-package

.PHONY: all deps configure build programs demo test bench package format format-check clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

# The demo needs only the programs, not the tests and benchmarks.
programs: configure
	@cmake --build $(BUILD_DIR) --target pbxsim zyphone-cli $$(grep -q '^ZYPHONE_WITH_QT:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt && echo zyphone)

demo: programs
	@scripts/demo $(BUILD_DIR)

test: build
	@scripts/run-tests $(BUILD_DIR) $(CTEST_FLAGS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

# The package's build has a folder of its own, installs into /usr and
# builds no tests; the .deb is left in $(PACKAGE_DIR). Its programs bind
# their libraries at start (a hardening step of the link alone: the objects
# are those of the other builds with the same flags).
package: deps
	@cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=/usr \
	  -DZYPHONE_PACKAGE=ON -DZYPHONE_TESTS=OFF -DZYPHONE_BENCH=OFF \
	  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" $(CMAKE_FLAGS) >/dev/null
	@rm -f $(PACKAGE_DIR)/zyphone_*.deb
	@cmake --build $(PACKAGE_DIR) --target package
	@ls -l $(PACKAGE_DIR)/zyphone_*.deb

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf $(BUILD_DIR)
