# The README's two commands: `make run` and `make test`. Each installs what it needs first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
GENERATOR  := -G Ninja
CMAKE_LAUNCHER := -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
JOBS       ?= $(shell nproc)
# Cache hits across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test test-native test-asan test-ui test-e2e bench fuzz package clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@bash scripts/test.sh $(BUILD) $(ASAN_BUILD)

# kelt-duze_<version>_amd64.deb here, from the build above (the interface is not built again).
package: build
	@bash scripts/package.sh $(BUILD) .

bench: build
	@bash scripts/bench.sh $(BUILD)

fuzz:
	@KELT_DEPS_FUZZ=1 bash scripts/deps.sh
	cmake -S . -B build-fuzz $(GENERATOR) $(CMAKE_LAUNCHER) -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
	  -DKELT_FUZZ=ON -DKELT_NATIVE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@bash scripts/fuzz.sh build-fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz ui/dist
