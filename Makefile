# The two commands: `make run` plays, `make test` tests.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all setup setup-test setup-web setup-bench setup-fuzz setup-deb build run test bench preview clean \
        web web-serve fuzz serve deb deb-test

all: build

setup:
	@sh scripts/setup
setup-test:
	@sh scripts/setup test
setup-web:
	@sh scripts/setup web
setup-bench:
	@sh scripts/setup bench
setup-fuzz:
	@sh scripts/setup fuzz
setup-deb:
	@sh scripts/setup deb

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

# Everything: the programs, their data and the tests.
build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# `make run` and `make serve` build only what they run.
run: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target basurix gamedata
	./$(BUILD)/basurix --data $(BUILD)/data

# Every test, nothing skipped (scripts/test). The browser test wants the page;
# the sanitizer build has no browser test.
test: setup-test build
	@if [ -z "$(findstring BASURIX_SANITIZE=ON,$(CMAKE_FLAGS))" ]; then \
	  $(MAKE) --no-print-directory web; fi
	sh scripts/test $(BUILD) $(JOBS)

# The world score server with its embedded table (SQLite in the XDG data
# directory) on 127.0.0.1:8080 (SERVE_LISTEN=HOST:PORT for another place),
# with the web page at /play/ (built first where Emscripten is; without it
# the server says it has no page and the table links to none).
SERVE_LISTEN ?= 127.0.0.1:8080
serve: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target basurix-server basurix gamedata
	@if command -v em++ >/dev/null; then $(MAKE) --no-print-directory web; fi
	./$(BUILD)/basurix-server --listen $(SERVE_LISTEN) --data $(BUILD)/data

# The benchmarks (bench/): one table, each figure beside its baseline.
bench: setup-bench build
	cmake -S . -B $(BUILD) -DBASURIX_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	JOBS=$(JOBS) sh bench/run.sh $(BUILD)

preview: build
	cmake --build $(BUILD) --target preview

clean:
	rm -rf $(BUILD) $(DEB_BUILD)

# ---- The Debian packages -----------------------------------------------------
# `make deb` writes $(DEB_BUILD)/basurix_VERSION_ARCH.deb (the game) and
# basurix-server_VERSION_ARCH.deb (the server, its systemd unit and the web
# page it serves), built with Debian's hardening (cmake/hardening.cmake) and
# packed by CPack (cmake/install.cmake; the libraries each depends on worked
# out from its programs), then checked by lintian, hardening included.
# `make deb-test` installs both with apt into a fresh Debian root made by
# debootstrap, starts the server and plays, submits and reads back a game
# there: it needs root and Debian's mirror, and takes one to three minutes
# after the build (most of it debootstrap and apt).
DEB_BUILD ?= build-deb

deb: setup-deb
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBASURIX_TESTS=OFF \
	  -DBASURIX_INSTALL_WEB=$(abspath $(DEB_BUILD))/web
	cmake --build $(DEB_BUILD) -j $(JOBS)
	$(MAKE) --no-print-directory web BUILD=$(DEB_BUILD)
	rm -f $(DEB_BUILD)/basurix_*.deb $(DEB_BUILD)/basurix-server_*.deb
	cd $(DEB_BUILD) && cpack -G DEB
	lintian -I --fail-on error,warning,info $(DEB_BUILD)/basurix_*.deb $(DEB_BUILD)/basurix-server_*.deb

deb-test: deb
	sh tests/desktop/deb_test.sh $(DEB_BUILD)/basurix_*.deb $(DEB_BUILD)/basurix-server_*.deb

# ---- The game on a web page (Emscripten) ------------------------------------
# `make web` writes the page into $(BUILD)/web (src/backends/web/CMakeLists.txt says
# what is there); `make web-serve` serves it on 127.0.0.1 for a browser
# (WEB_PORT=8000), gzipped, with the cache headers a static host should send.
WEB_PORT ?= 8000
# Debian's Emscripten runs its JavaScript tools with the system's modules.
WEB_ENV = NODE_PATH=$(if $(NODE_PATH),$(NODE_PATH):)/usr/share/nodejs

web: setup-web $(BUILD)/CMakeCache.txt
	@command -v em++ >/dev/null || { echo "make web: no Emscripten (em++); scripts/setup installs Debian's emscripten"; exit 1; }
	cmake --build $(BUILD) -j $(JOBS) --target gamedata
	test -f $(BUILD)/web-build/CMakeCache.txt || $(WEB_ENV) emcmake cmake -S . -B $(BUILD)/web-build \
	  -DBASURIX_DATA=$(abspath $(BUILD))/data -DBASURIX_WEB_OUT=$(abspath $(BUILD))/web \
	  $(filter -DBASURIX_WERROR=%,$(CMAKE_FLAGS))
	$(WEB_ENV) cmake --build $(BUILD)/web-build -j $(JOBS)

web-serve: web
	python3 src/backends/web/serve.py --dir $(BUILD)/web --port $(WEB_PORT)

# ---- Fuzzing (clang's libFuzzer) ---------------------------------------------
# `make fuzz` builds the targets of fuzz/ into $(FUZZ_BUILD) and runs each for
# FUZZ_SECONDS, FUZZ_JOBS at a time (fuzz/run.sh says where a failing input
# is kept). FUZZ_TARGETS="maze game" runs only those.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

fuzz: setup-fuzz
	test -f $(FUZZ_BUILD)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -DBASURIX_FUZZ=ON -DBASURIX_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)
