#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
# Idempotent and quiet when all is there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/.deps"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
  cmake ninja-build python3 git dpkg-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 xvfb xauth
  libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
  fonts-wine fonts-liberation
  googletest imagemagick icoutils
)

need_install=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  need_install=1
fi
src_list=/etc/apt/sources.list.d/kalvo-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  as_root tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_install=1
fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || { need_install=1; break; }
done
if [ "$need_install" = 1 ]; then
  echo "setup: installing packages"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi

# libjpeg-turbo from Debian's source package, cross-built for the target.
jpeg_prefix="$deps/libjpeg"
if [ ! -f "$jpeg_prefix/lib/libjpeg.a" ]; then
  echo "setup: building libjpeg-turbo for i686-w64-mingw32"
  mkdir -p "$deps/src"
  ( cd "$deps/src" && [ -d libjpeg-turbo-* ] 2>/dev/null || apt-get source -qq libjpeg-turbo >/dev/null 2>&1 ) || \
    ( cd "$deps/src" && apt-get source -qq libjpeg-turbo >/dev/null )
  src=$(ls -d "$deps"/src/libjpeg-turbo-*/ | head -n1)
  cmake -S "$src" -B "$deps/build-jpeg" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 \
    -DWITH_JPEG8=0 -DWITH_JPEG7=0 \
    -DCMAKE_INSTALL_PREFIX="$jpeg_prefix" >/dev/null
  cmake --build "$deps/build-jpeg" --target install >/dev/null
fi
