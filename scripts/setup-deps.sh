#!/usr/bin/env bash
# Installs every Debian package Orbica needs to build, run, test and benchmark.
# Idempotent: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries we link
  nlohmann-json3-dev libudev-dev libpugixml-dev libxml2-dev libxslt1-dev xsltproc libpcre2-dev libutf8proc-dev libicu-dev
  zlib1g-dev libminizip-dev libvorbis-dev libogg-dev libexif-dev
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libqt6svg6
  qt6-qpa-plugins qt6-wayland qt6-image-formats-plugins
  gstreamer1.0-plugins-good fonts-dejavu-core xvfb xdotool
  gstreamer1.0-plugins-base gstreamer1.0-alsa sox # the media player and its tests (a WAV made by sox)
  qt6-translations-l10n # Qt's own texts (standard buttons, file dialogs) in French and Italian
  shared-mime-info adwaita-icon-theme # file types by name and their icons
  # independent peers used by tests and benchmarks
  python3 python3-olefile python3-mutagen python3-pefile libgsf-bin libxml2-utils
  lame id3v2 eyed3 vorbis-tools ffmpeg mediainfo libtag1-dev
  zip unzip libarchive-tools p7zip-full gcab cabextract arj lhasa unar
  qpdf ghostscript poppler-utils mingw-w64 pev libreoffice-writer-nogui
  fonts-wqy-microhei fonts-symbola
  sqlite3 ripgrep libvips-tools imagemagick libimage-exiftool-perl
  locales # localedef builds a decimal-comma locale for the start-up test
  # trying the program as a user: a window manager under Xvfb
  openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
