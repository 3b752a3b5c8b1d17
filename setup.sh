#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quarnel, then builds, installs and starts it ("run") or
# builds it with the sanitizers and warnings as errors and runs the whole test suite ("test").
# Run as root, or as a user with sudo rights: it escalates with sudo only when not root, and
# installs without sudo into a PREFIX the user may write (default /usr/local), for example
#   PREFIX=$HOME/.local bash setup.sh run
set -euo pipefail
prefix=${PREFIX:-/usr/local}
case "$prefix" in
  /*) ;;
  *) prefix=$PWD/$prefix ;;  # relative to where it was started
esac
cd "$(dirname "$0")"
mode=${1:-run}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup.sh: run it as root, or install sudo" >&2; exit 1; }
  SUDO=sudo
fi

# What the build finds (find_package, pkg_check_modules) and what the program needs to run.
# The build takes the report font (Liberation Sans, Arial's widths) from fonts-liberation2 and
# builds it into the program.
PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-charts-dev libqt6opengl6-dev libgl-dev
  qt6-svg-dev libsqlite3-dev sqlite3 fonts-dejavu-core fonts-liberation2
  libshp-dev libcsv-dev libgcab-dev libxlsxwriter-dev zlib1g-dev
)
# What the tests use besides: test libraries, the format and desktop-entry checks, the
# outside tools that write or read back files (dBase, cabinet, workbook, PDF), and Debian's
# second compiler, which builds the tree once more.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format desktop-file-utils
  shapelib gcab python3 python3-openpyxl poppler-utils clang
)
case "$mode" in
  run) wanted=("${PACKAGES[@]}") ;;
  test) wanted=("${PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: setup.sh run|test" >&2
    exit 2
    ;;
esac
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${wanted[@]}"

jobs=${JOBS:-$(nproc)}  # fewer on a shared machine: JOBS=3
case "$mode" in
  run)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix"
    cmake --build build -j "$jobs"
    # sudo only where the user cannot write: the prefix, or the folder it would be made in.
    existing=$prefix
    while [ ! -e "$existing" ]; do existing=$(dirname "$existing"); done
    install_sudo=$SUDO
    [ -w "$existing" ] && install_sudo=""
    $install_sudo cmake --install build --prefix "$prefix"
    # The program finds its data in <prefix>/share beside its own folder: no setting needed.
    if [ -z "${DISPLAY:-}" ]; then
      echo "Quarnel is installed as $prefix/bin/quarnel, but it cannot start here: no" >&2
      echo "graphical display (DISPLAY is not set). Start it from a desktop session." >&2
      exit 1
    fi
    exec "$prefix/bin/quarnel"
    ;;
  test)
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON \
      -DQUARNEL_WERROR=ON
    cmake --build build-test -j "$jobs"
    (cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
    # The whole tree, tests included, compiles with clang too, warnings as errors: without
    # optimisation or debug information, which its warnings do not need, and without listing
    # the tests, which only the build above runs.
    cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DQUARNEL_WERROR=ON -DQUARNEL_BENCHMARKS=ON \
      -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
    cmake --build build-clang -j "$jobs"
    ;;
esac
