#!/usr/bin/env bash
# Installs every Debian package the engine needs to build, test and run.
# Idempotent: packages already present are skipped. Prints one line per step;
# the package manager's output goes to build/logs/install-deps.log.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/steps.sh"
step_name=install-deps
step_log="$(dirname "$here")/build/logs/install-deps.log"

packages=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  # llvm-symbolizer (on PATH by that name), which the sanitizers call to put
  # function names and lines in their reports
  llvm
  # test and benchmark frameworks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # engine dependencies
  liblua5.2-dev libluabind-dev libboost-dev zlib1g-dev
  libvorbis-dev lib3ds-dev
  # test fixtures: WAV files written and read back by an independent tool
  sox
  # sound output
  libasound2-dev
  # fonts and text
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # image decoding and encoding
  libpng-dev libjpeg-dev
  # dialog boxes and windows on a desktop, and a virtual display for their
  # tests, where XTest plays the person; a window manager the desktop window
  # tests also run under; RandR for the display's monitors and their changes
  libgtk-3-dev xvfb libx11-dev libxtst-dev libxfixes-dev libxrandr-dev openbox
  # effect shaders: HLSL to SPIR-V, SPIR-V to GLSL
  glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev spirv-cross
  # real frames: OpenGL through EGL on Mesa (llvmpipe renders headless),
  # libepoxy as the GL loader; imagemagick captures a presented window
  libegl-dev libegl-mesa0 libgl1-mesa-dri libgl-dev libepoxy-dev imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q)
step "updating the package lists" "${apt[@]}" update
step "installing ${#missing[@]} packages: ${missing[*]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
