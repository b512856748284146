# The two commands: `make run` plays, `make test` tests.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all setup build run test preview sanitize clean

all: build

setup:
	@sh scripts/setup

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/basurix --data $(BUILD)/data

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

preview: build
	cmake --build $(BUILD) --target preview

clean:
	rm -rf $(BUILD)
