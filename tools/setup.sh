#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing delvaro need.
# Does nothing when every one of them is present already.
set -euo pipefail

packages=(g++ cmake ninja-build libgtest-dev)
# The windowed program: Qt 6 Widgets, and the IPA Gothic font for the Japanese text.
packages+=(qt6-base-dev fonts-ipafont-gothic)
# The end-to-end tests: an X server, a window manager, X input events,
# screenshots, the clipboard and the keyboard map from the command line.
packages+=(xvfb openbox xdotool imagemagick xclip x11-utils x11-xserver-utils)
# The journeys look and type through their own X connection: Xlib, XTEST and
# zlib for their screenshots.
packages+=(libx11-dev libxtst-dev zlib1g-dev)
# The fuzz targets: clang with its libFuzzer runtime.
packages+=(clang libclang-rt-14-dev)
# The generated differential test: python3 runs it; the program generator and
# its headers make new programs for larger runs (tools/gentest.py).
packages+=(python3 csmith libcsmith-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
