# packages.sh - the Debian packages each kind of build needs; sourced by the other scripts.
BUILD_PACKAGES=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libx11-dev libxrandr-dev
                libpng-dev libgif-dev libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 googletest wine wine64)
# The page for browsers: Emscripten, and node for it and for the page's server.
WEB_PACKAGES=(cmake make emscripten nodejs)
# Its tests: the two browsers, driven through puppeteer-core from npm (npm itself comes with
# some builds of nodejs, and from Debian's npm package otherwise: ensure_npm in test.sh).
BROWSER_PACKAGES=("${WEB_PACKAGES[@]}" chromium firefox-esr)
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}" xvfb xdotool libxfixes-dev
               clang-14 clang-format-14 libclang-rt-14-dev dpkg-dev man-db desktop-file-utils libxml2-utils lintian appstream nsis
               sway grim wtype jq weston libxdamage-dev
               xscreensaver xscreensaver-data mate-screensaver swayidle libxss-dev x11-xserver-utils
               dbus dbus-x11 dconf-service libglib2.0-bin libwayland-bin xserver-xorg-core xserver-xorg-video-dummy)
