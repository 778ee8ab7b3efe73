# The two commands of the README (`make run`, `make test`) install whatever is
# missing, build, and then run the program or every test.
BUILD_DIR ?= build
JOBS ?= 2
FUZZ_SECONDS ?= 60

.PHONY: all deps web cpp build run test bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

web: deps
	cd web && npm run build

cpp: web
	cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: cpp

run: build
	@bash scripts/run.sh

test: build
	@bash scripts/test.sh

bench: build
	@bash bench/run-all.sh

fuzz: deps
	@bash fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) web/dist
