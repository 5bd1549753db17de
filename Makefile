# The everyday commands. Each installs the Debian packages that it lacks and builds what it needs.
#
#   make            build/bin/torvane and the plug-ins
#   make run        simulate an example (MODEL=FILE picks another)
#   make test       run every test
#   make sanitize   run every test under the address and undefined-behaviour sanitizers
#   make bench      time compiling and stepping as models grow
#   make fuzz       build the fuzzing harnesses with clang and run each for FUZZ_SECONDS (FUZZERS=NAME... picks some)
#   make format     format the sources
#   make lint       check the formatting and run clang-tidy

MODEL ?= examples/pendulum.json
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
FUZZERS ?=
SOURCES = $(shell git ls-files --cached --others --exclude-standard '*.h' '*.c' '*.cpp')

# $(call build,FOLDER,CMAKE OPTIONS,TARGET). Progress goes to standard error, which leaves standard output to results.
define build
	@tools/install-packages build
	@test -f $1/build.ninja || cmake -S . -B $1 -G Ninja $2 >&2
	@cmake --build $1 -j $(JOBS) --target $3 >&2
endef

.PHONY: program run test sanitize bench fuzz format lint clean

program:
	$(call build,build,,torvane)

run: program
	@build/bin/torvane simulate $(MODEL)

test:
	$(call build,build,,all)
	@ctest --test-dir build -j $(JOBS) --output-on-failure --no-tests=error

sanitize:
	$(call build,build-sanitize,-DTORVANE_SANITIZE=ON,all)
	@ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-sanitize -j $(JOBS) --output-on-failure --no-tests=error

bench: program
	@tools/install-packages bench
	@cmake build -DTORVANE_BENCH=ON >&2
	$(call build,build,,torvane_bench)
	@build/bin/torvane_bench $(BENCH_FLAGS)

fuzz:
	@tools/install-packages fuzz
	$(call build,build-fuzz,-DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DTORVANE_FUZZ=ON -DTORVANE_TESTS=OFF,fuzz)
	@fuzz/run build-fuzz $(FUZZ_SECONDS) $(FUZZERS)

format:
	@tools/install-packages lint
	@clang-format-19 -i $(SOURCES)

lint: program
	@tools/install-packages lint
	@clang-format-19 --dry-run --Werror $(SOURCES)
	@run-clang-tidy-19 -p build -j $(JOBS) -quiet '^$(CURDIR)/(common|mechanical|dynacore|geomport|host)/'

clean:
	rm -rf build build-*
