# Thin wrappers over scripts/install-deps.sh and the CMake build.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
# The suites mostly wait on the emulated line, so twice as many run at once as there are cores.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 2 )))

.PHONY: all deps build test sanitize fuzz demo bench soak package windows windows-test clean

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder.
sanitize: deps
	./scripts/sanitize.sh $(SANITIZE_DIR) $(JOBS)

# Every fuzz target, built with clang in its own folder, run FUZZ_SECONDS seconds over its corpus.
fuzz:
	./scripts/install-deps.sh fuzz
	./scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

demo: build
	./scripts/demo.sh $(BUILD_DIR)

bench: build
	./scripts/bench.sh $(BUILD_DIR)

# The soak run against the emulator's random faults (not in CI): an hour unless SOAK_SECONDS says
# otherwise. Builds only the driver and the emulator.
SOAK_SECONDS ?= 3600
soak: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target soak_driver
	SOAK_SECONDS=$(SOAK_SECONDS) ./scripts/soak.sh $(BUILD_DIR)

# A Debian package of the tool and the emulator in build/ (apt install ./build/kz9-service_*.deb).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The Windows build, cross-compiled here (not part of test or CI; long the first time, then reused):
# build-windows/kz9-service-<version>-win64.zip. See docs/windows.md.
windows:
	./scripts/windows/build.sh

# The Windows programs under Wine against the Linux emulator (whose build goes to BUILD_DIR).
windows-test: deps windows
	./scripts/windows/test.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
