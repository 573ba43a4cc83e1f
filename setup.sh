#!/usr/bin/env bash
# Vellumforge setup: installs what is missing (Debian 12), configures and builds.
#   ./setup.sh test    install, build (without the benchmarks) and run every test
#   ./setup.sh run [FILE...]  install, build and start the editor with the files
#   ./setup.sh build   install and build only (the benchmarks too)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  # build tools and libraries
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libbrotli-dev libssl-dev libpugixml-dev nlohmann-json3-dev libharfbuzz-dev
  libfontconfig-dev libfreetype-dev
  qt6-base-dev qt6-svg-dev libqscintilla2-qt6-dev
  # TIFF and other image formats for raster import; fc-cache and fc-list for installing fonts
  qt6-image-formats-plugins fontconfig
  # peers and reference data used by the tests
  python3 python3-fonttools python3-brotli python3-freetype python3-booleanoperations opentype-sanitizer libharfbuzz-bin woff2 ttfautohint
  # the UFO judges: fonts extracted into UFOs, normalized, and read by ufoLib2
  python3-ufo-extractor ufonormalizer python3-ufolib2
  # builds the UFOs we write into fonts, and the Glyphs sources our imports
  # are exported and shaped beside
  fontmake
  # the Glyphs judge: glyphsLib reads the Glyphs sources the tests import
  python3-glyphslib
  unicode-data fonts-dejavu-core fonts-noto-core fonts-liberation2 fonts-inter-variable
  fonts-sil-scheherazade fonts-noto-cjk fonts-unifont fonts-cantarell fonts-inter fonts-linuxlibertine
  # the peer the boolean-operation benchmark times beside ours
  fontforge-nox python3-fontforge
  # the second peer the FEA build benchmark times beside ours (makeotf)
  afdko
  # renders the web font test page in the tests
  chromium
  # desktop-file check, a display server and a clipboard client for the shell tests
  desktop-file-utils xvfb xclip
  # judge the SVG and EPS clipboard texts
  librsvg2-bin ghostscript
  # the test authority of the problem-report uploader tests
  openssl
  # judge the print-to-PDF output in the shell tests
  poppler-utils
  # reads the rich text the clipboard writer makes back to plain text
  unrtf
  # fills imported PDF and EPS outlines to compare with poppler's page
  python3-cairo
  # the compiler and libFuzzer of the fuzz preset (cmake --preset fuzz)
  clang-16 libclang-rt-16-dev
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build ON|OFF: configures (the benchmarks on or off, also in an existing
# build folder) and builds.
build() {
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVF_BUILD_BENCH="$1"
  elif [ "$(sed -n 's/^VF_BUILD_BENCH:BOOL=//p' build/CMakeCache.txt)" != "$1" ]; then
    cmake -S . -B build -DVF_BUILD_BENCH="$1"
  fi
  cmake --build build --parallel "$(nproc)"
}

cmd="${1:-build}"
install_missing
# The test run leaves the benchmarks out; build and run build them too.
if [ "$cmd" = test ]; then build OFF; else build ON; fi
case "$cmd" in
  test)
    export QT_QPA_PLATFORM=offscreen
    # Tests may leave notes after ctest's summary (skipped ones); repeat the
    # summary as the last line so the outcome is the closing line.
    log=$(mktemp)
    set +e
    ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    set -e
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1 || true)
    rm -f "$log"
    [ -n "$summary" ] && echo "$summary"
    exit "$rc"
    ;;
  run)
    # Each FILE opens as a command-line argument does ("FILE.ttc?2": member 2).
    exec build/src/app/vellumforge "${@:2}"
    ;;
  build) ;;
  *) echo "usage: $0 [test|run [FILE...]|build]" >&2; exit 2 ;;
esac
