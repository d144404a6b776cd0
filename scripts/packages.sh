# packages.sh - the Debian packages each kind of build needs; sourced by the other scripts.
BUILD_PACKAGES=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libsdl2-dev)
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" xvfb xdotool libx11-dev libxfixes-dev)
