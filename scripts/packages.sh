# packages.sh - the Debian packages each kind of build needs; sourced by the other scripts.
BUILD_PACKAGES=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libx11-dev)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 googletest)
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" xvfb xdotool libxfixes-dev wine wine64)
