#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the
# program need. Idempotent: apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  # the linker of every build (several times faster than the default one)
  lld
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  # the OpenGL views: Qt's GL context classes and its GL widget
  libqt6opengl6-dev
  zlib1g-dev libdeflate-dev libpugixml-dev gettext
  libgtest-dev libgmock-dev libbenchmark-dev
  # GLU's tessellator and the GL calls of the 3D views; Xvfb and Mesa's
  # software driver for the tests that need a real GL context
  libglu1-mesa-dev libgl-dev libgl1-mesa-dri xvfb xauth
  # the X display's frame-buffer configurations (pixel formats of the views)
  libx11-dev
  # video textures: Qt Multimedia (its FFmpeg back-end decodes the videos)
  qt6-multimedia-dev
  qt6-svg-dev  # Qt's SVG renderer: the peer of the SVG import's tests and benchmarks
  # benchmark-only peers
  libmsgpack-cxx-dev libeigen3-dev libpolyclipping-dev libcgal-dev libboost-dev
  # the spline sampling's peer (GSL's cubic splines)
  libgsl-dev
  # the ray caster's peer (kd-tree build and ray queries)
  libembree-dev
  # the Russian hyphenation's peer: libhyphen with the Russian patterns
  libhyphen-dev hyphen-ru
  # the part fingerprints' string hash peer (XXH32)
  libxxhash-dev
  # stroke font data of 3D texts, converted at build time
  hershey-fonts-data
  # specification workbooks (.xlsx) of the drawing generator; shapelib's
  # dBase writer is the peer of the specification benchmark
  libxlsxwriter-dev libshp-dev
  # the partner export's workbook read back by a real spreadsheet reader in
  # its test; the answer reader's second peer (Expat)
  python3-openpyxl libexpat1-dev
  # the drafting font and the face of the drafting symbols it lacks, compiled in
  fonts-osifont fonts-dejavu-core
  # the separated table files' reading peer
  libcsv-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
