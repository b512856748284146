# The two commands: `make run` plays, `make test` tests.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all setup setup-test setup-web setup-bench build run test bench preview clean web web-serve serve

all: build

setup:
	@sh scripts/setup
setup-test:
	@sh scripts/setup test
setup-web:
	@sh scripts/setup web
setup-bench:
	@sh scripts/setup bench

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/basurix --data $(BUILD)/data

# The browser test wants the page; the sanitizer build has no browser test.
test: setup-test build
	@if [ -z "$(findstring BASURIX_SANITIZE=ON,$(CMAKE_FLAGS))" ] && command -v em++ >/dev/null; then \
	  $(MAKE) --no-print-directory web; fi
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The world score server with its embedded table (SQLite in the XDG data
# directory) on 127.0.0.1:8080 (SERVE_LISTEN=HOST:PORT for another place).
SERVE_LISTEN ?= 127.0.0.1:8080
serve: build
	./$(BUILD)/basurix-server --listen $(SERVE_LISTEN) --data $(BUILD)/data

# The benchmarks (bench/): one table, each figure beside its baseline.
bench: setup-bench build
	cmake -S . -B $(BUILD) -DBASURIX_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	JOBS=$(JOBS) sh bench/run.sh $(BUILD)

preview: build
	cmake --build $(BUILD) --target preview

clean:
	rm -rf $(BUILD)

# ---- The game on a web page (Emscripten) ------------------------------------
# `make web` writes the page into $(BUILD)/web (src/pc/web/CMakeLists.txt says
# what is there), packing the data made by the native build; `make web-serve`
# serves it on 127.0.0.1 for a browser (WEB_PORT=8000).
WEB_PORT ?= 8000
# Debian's Emscripten runs its JavaScript tools with the system's modules.
WEB_ENV = NODE_PATH=$(if $(NODE_PATH),$(NODE_PATH):)/usr/share/nodejs

web: setup-web $(BUILD)/CMakeCache.txt
	@command -v em++ >/dev/null || { echo "make web: no Emscripten (em++); scripts/setup installs Debian's emscripten"; exit 1; }
	cmake --build $(BUILD) -j $(JOBS) --target gamedata
	test -f $(BUILD)/web-build/CMakeCache.txt || $(WEB_ENV) emcmake cmake -S . -B $(BUILD)/web-build \
	  -DBASURIX_DATA=$(abspath $(BUILD))/data -DBASURIX_WEB_OUT=$(abspath $(BUILD))/web
	$(WEB_ENV) cmake --build $(BUILD)/web-build -j $(JOBS)

web-serve: web
	@echo "BASURIX on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(BUILD)/web
