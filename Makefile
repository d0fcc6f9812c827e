# make test   installs the dependencies, configures, builds and runs every test
#             (AddressSanitizer and UndefinedBehaviorSanitizer on)
# make bench  builds Release and runs the benchmarks
# make fuzz   builds the fuzz targets with clang (see fuzz/README.md)

JOBS ?= $(shell nproc)
BUILD_TEST  ?= build/test
BUILD_BENCH ?= build/bench
BUILD_FUZZ  ?= build/fuzz

.PHONY: deps test bench fuzz clean

deps:
	@bash scripts/deps.sh

test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_TESTS=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 120

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=OFF -DTV_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; $$b || exit 1; done

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=OFF -DTV_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

clean:
	rm -rf build
