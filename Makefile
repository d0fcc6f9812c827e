# make test   installs the dependencies, configures, builds and runs every test:
#             the suites under AddressSanitizer and UndefinedBehaviorSanitizer
#             built with clang (with the fuzz seeds replayed; TEST_CXX=g++
#             builds them with gcc instead), then the threaded tests under
#             ThreadSanitizer (make tsan, clang too), then the model layers'
#             suites in a Release build made by gcc (make test-release)
# make tsan   builds and runs the threaded tests alone under ThreadSanitizer
# make test-release  builds the model layers' suites in Release, as users get
#             the program (no benchmarks, no fuzz seeds), and runs them
# make bench-build  builds, in that Release build, everything else as users
#             and make bench build it: every library and window, the program,
#             the drafting host and every benchmark with its peers, by gcc
#             (CI runs it after make test; nothing is run)
# make bench  builds Release and runs the benchmarks (under Xvfb: some draw
#             in a real GL context)
# make fuzz   builds the libFuzzer targets with clang (see fuzz/README.md)
# make run    installs the dependencies, builds the program (Release, only what
#             it needs) and starts it; ARGS are handed to it, e.g.
#             make run ARGS=/path/library.qdl
# make run-2d builds the small drafting host in the same build and starts it on
#             the sheets and fragments in ARGS, e.g. make run-2d ARGS="plan.ldw"

JOBS ?= $(shell nproc)
BUILD_TEST  ?= build/test
BUILD_TSAN  ?= build/tsan
BUILD_RELEASE ?= build/release
BUILD_BENCH ?= build/bench
BUILD_FUZZ  ?= build/fuzz
BUILD_RUN   ?= build/run
# The sanitizer and ThreadSanitizer builds compile with clang (less than half
# gcc's time), the Release builds with gcc, the compiler users build with:
# make test-release and make bench-build between them give gcc every library,
# window, program and benchmark. Found in the recipe, as scripts/deps.sh
# installs clang only when make test has begun.
TEST_CXX    ?= $$(command -v clang++ || command -v g++)
# The suites tried again in Release: the model layers, whose numbers and
# stored bytes are where optimisation can change a result (docs/decisions/project.md,
# "What each build of make test catches"); RELEASE_SUITES= runs every suite.
RELEASE_SUITES ?= platform;core;geometry;kernel3d;furniture;doors;draft2d_model;draft2d_legacy;draft2d_annotation;draft2d_commands;render
# make test's builds compile each target's units in batches of eight
# (cmake/UnityLoners.cmake); UNITY=OFF compiles every unit alone.
UNITY ?= ON

.PHONY: deps test tsan test-release bench-build bench fuzz run run-2d run-configure clean

deps:
	@bash scripts/deps.sh

test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_CXX_COMPILER=$(TEST_CXX) -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_TESTS=ON -DTV_BENCH=OFF -DTV_FUZZ_REPLAY=ON -DTV_UNITY=$(UNITY)
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 120
	$(MAKE) --no-print-directory tsan
	$(MAKE) --no-print-directory test-release

tsan: deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_CXX_COMPILER=$(TEST_CXX) -DCMAKE_BUILD_TYPE=Debug -DTV_TSAN=ON -DTV_TESTS=ON -DTV_UNITY=$(UNITY)
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target test_threads
	cd $(BUILD_TSAN) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300

test-release: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=ON -DTV_BENCH=OFF -DTV_FUZZ_REPLAY=OFF "-DTV_TEST_SUITES=$(RELEASE_SUITES)" -DTV_UNITY=$(UNITY)
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target tv_test_suites
	cd $(BUILD_RELEASE) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 120

bench-build: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=ON -DTV_BENCH=ON -DTV_FUZZ_REPLAY=OFF "-DTV_TEST_SUITES=$(RELEASE_SUITES)" -DTV_UNITY=$(UNITY)
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=OFF -DTV_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; xvfb-run -a $$b || exit 1; done

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=OFF -DTV_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

# make run and make run-2d share one Release build of gcc, as users get the
# programs, compiled the way make test compiles (units in batches of eight,
# precompiled headers, lld) and holding only the programs' own targets: no
# tests, benchmarks or fuzz targets. CMake runs only when the build is new or
# its settings changed; after that ninja re-runs it itself when a CMakeLists
# changes, so a second make run with nothing changed starts at once.
RUN_CONFIG = -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=OFF -DTV_BENCH=OFF -DTV_FUZZ=OFF -DTV_FUZZ_REPLAY=OFF -DTV_UNITY=$(UNITY)

run-configure:
	@if [ ! -f $(BUILD_RUN)/build.ninja ] || [ "$$(cat $(BUILD_RUN)/tv-run-config 2>/dev/null)" != "$(RUN_CONFIG)" ]; then \
		cmake -S . -B $(BUILD_RUN) $(RUN_CONFIG) && echo "$(RUN_CONFIG)" > $(BUILD_RUN)/tv-run-config; \
	fi

run: deps run-configure
	cmake --build $(BUILD_RUN) -j $(JOBS) --target Talvenors
	$(BUILD_RUN)/app/exe/Talvenors $(ARGS)

run-2d: deps run-configure
	cmake --build $(BUILD_RUN) -j $(JOBS) --target Talvenor2D
	$(BUILD_RUN)/draft2d/host/Talvenor2D $(ARGS)

clean:
	rm -rf build
