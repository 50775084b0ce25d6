# The two quick-start commands: `make run` builds and starts Vornel, `make test` installs what
# it needs, builds from nothing and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# Warnings as errors: CI sets WERROR=ON.
WERROR ?= OFF

.PHONY: deps build run test sanitize fuzz windows bench clean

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
	cd $(BUILD)-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNEL_SANITIZE=ON -DVORNEL_BUILD_BENCH=OFF -DVORNEL_WERROR=$(WERROR)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS on its seed corpus (clang, ASan, UBSan).
FUZZ_SECONDS ?= 30
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVORNEL_WERROR=$(WERROR) \
	  -DVORNEL_BUILD_FUZZ=ON -DVORNEL_BUILD_APP=OFF -DVORNEL_BUILD_TESTS=OFF -DVORNEL_BUILD_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	scripts/run-fuzz $(BUILD)-fuzz $(FUZZ_SECONDS)

WINE ?= $(firstword $(wildcard /usr/lib/wine/wine64) wine64)
WINESERVER ?= $(firstword $(wildcard /usr/lib/wine/wineserver) wineserver)
# The core and its tests cross-compiled for Windows with MinGW-w64, the tests run under Wine.
windows: deps
	cmake -S . -B $(BUILD)-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVORNEL_BUILD_APP=OFF -DVORNEL_BUILD_BENCH=OFF \
	  -DVORNEL_WERROR=$(WERROR)
	cmake --build $(BUILD)-win -j $(JOBS)
	# The Wine prefix is made once before the tests: tests starting Wine in parallel on a prefix
	# that does not exist yet race to make it, and one of them can fail.
	WINEDEBUG=-all WINEPREFIX=$(CURDIR)/$(BUILD)-win/wineprefix $(WINE) wineboot --init
	WINEPREFIX=$(CURDIR)/$(BUILD)-win/wineprefix $(WINESERVER) -w
	cd $(BUILD)-win && WINEDEBUG=-all WINEPREFIX=$(CURDIR)/$(BUILD)-win/wineprefix ctest --output-on-failure -j $(JOBS)

bench: build
	scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-test $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-win
