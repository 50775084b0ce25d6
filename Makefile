# The two quick-start commands: `make run` builds and starts Vornel, `make test` installs what
# it needs, builds from nothing and runs every test but the soak tests (`make soak`: a thousand
# kills of the program, about twelve minutes).
BUILD ?= build
JOBS ?= $(shell nproc)
# Warnings as errors: CI sets WERROR=ON.
WERROR ?= OFF

.PHONY: deps build run test soak format sanitize fuzz windows windows-core bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/vornel

test: deps
	rm -rf $(BUILD)-test
	cmake -S . -B $(BUILD)-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNEL_WERROR=$(WERROR)
	cmake --build $(BUILD)-test -j $(JOBS)
	cd $(BUILD)-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE soak

# The soak tests alone, in the tree `make test` built (built again when it is not there).
soak: deps
	cmake -S . -B $(BUILD)-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNEL_WERROR=$(WERROR)
	cmake --build $(BUILD)-test -j $(JOBS)
	cd $(BUILD)-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -L soak

# Formats every C++ file as .clang-format says (scripts/check-format without --fix only checks).
format: deps
	scripts/check-format --fix

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNEL_SANITIZE=ON -DVORNEL_BUILD_BENCH=OFF -DVORNEL_WERROR=$(WERROR)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE soak

# Each fuzz target for FUZZ_SECONDS on its seed corpus (clang, ASan, UBSan).
FUZZ_SECONDS ?= 30
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVORNEL_WERROR=$(WERROR) \
	  -DVORNEL_BUILD_FUZZ=ON -DVORNEL_BUILD_APP=OFF -DVORNEL_BUILD_TESTS=OFF -DVORNEL_BUILD_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	scripts/run-fuzz $(BUILD)-fuzz $(FUZZ_SECONDS)

# Vornel for Windows, cross-built with MinGW-w64 and tested under Wine (scripts/build-windows):
# the whole program, its tests and its zip when Qt for MinGW-w64 is in the cache or the machine
# has the cores to build it (scripts/build-qt-mingw), otherwise the core and its tests alone.
# WINDOWS=program or WINDOWS=core chooses; `make windows-core` is the core alone.
WINDOWS ?= auto
windows: deps
	JOBS=$(JOBS) WERROR=$(WERROR) scripts/build-windows $(BUILD)-win $(WINDOWS)

windows-core: deps
	JOBS=$(JOBS) WERROR=$(WERROR) scripts/build-windows $(BUILD)-win core

# Measured in a Release build of its own.
bench: deps
	cmake -S . -B $(BUILD)-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)-rel -j $(JOBS)
	scripts/run-benchmarks $(BUILD)-rel

clean:
	rm -rf $(BUILD) $(BUILD)-rel $(BUILD)-test $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-win
