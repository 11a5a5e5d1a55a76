#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Kestrane.
# The CUDA toolkit is optional: found at /usr/local/cuda (or through CUDACXX),
# the CUDA kernels are compiled into every bundle; without it they are left out.
set -euo pipefail

packages=(
  cmake make g++ pkg-config binutils python3
  googletest libgtest-dev
  libopenexr-dev libpng-dev
  ocl-icd-opencl-dev opencl-headers pocl-opencl-icd
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
