# The two commands of the README (`make run`, `make test`) install whatever is
# missing, build, and then run the program or every test.
BUILD_DIR ?= build
JOBS ?= 2
FUZZ_SECONDS ?= 60

.PHONY: all deps web cpp build run test bench fuzz update-package clean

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

# Builds, signs and publishes an update of this tree for the Service's
# --downloads folder: make update-package UPDATE_SECRET_KEY=path [UPDATE_DOWNLOADS=dir]
UPDATE_DOWNLOADS ?= $(BUILD_DIR)/downloads
update-package: web
	@test -n "$(UPDATE_SECRET_KEY)" || { echo "update-package: set UPDATE_SECRET_KEY to a minisign secret key"; exit 1; }
	BUILD_DIR=$(BUILD_DIR) JOBS=$(JOBS) bash scripts/update-package.sh "$(UPDATE_SECRET_KEY)" "$(UPDATE_DOWNLOADS)"

clean:
	rm -rf $(BUILD_DIR) web/dist
