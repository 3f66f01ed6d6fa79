#!/bin/sh
# Installs every build, test and benchmark dependency from Debian's packages
# (clang, its sanitizer and libFuzzer runtimes and llvm's symbolizer serve
# scripts/sanitize.sh; Qt 6 Widgets and Svg build the desktop program, whose
# tests paint offscreen with a fixed set of fonts and run the real program
# once on a virtual X server; desktop-file-utils checks its menu entry; GNU
# patch and git apply pelto-cli's patches in the tests; libzip unpacks update
# packages, Qt 6 Network fetches them, and the openssl program signs them in
# scripts/sign-update.sh and the tests).
# Idempotent: packages already present are not touched, and apt is not even
# asked when nothing is missing.
set -eu

PACKAGES="
build-essential
cmake
ninja-build
pkg-config
git
diffutils
patch
zlib1g-dev
libssl-dev
openssl
libzip-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
libdtl-dev
python3
clang
libclang-rt-14-dev
llvm
qt6-base-dev
qt6-base-dev-tools
qt6-qpa-plugins
qt6-svg-dev
libqt6svg6
fonts-dejavu-core
xvfb
xauth
x11-utils
desktop-file-utils
"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $p"
done

if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    echo "install-deps: installing$missing"
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
