#!/usr/bin/env bash
# Installs the dependencies, builds every bundle, installs them into a local OFX
# plug-in folder and renders the test chart through each effect.
#   scripts/setup.sh            -> install/OFX/Plugins/*.ofx.bundle, out/samples/*.exr|png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
cmake --install build --prefix "$root/install/OFX/Plugins" >/dev/null

mkdir -p out/samples
host=build/host/kestrane-host
"$host" chart --out out/samples/chart.exr --png out/samples/chart.png --size 1920x1080
for bundle in install/OFX/Plugins/*.ofx.bundle; do
  name="$(basename "$bundle" .ofx.bundle)"
  "$host" render "$bundle" --in out/samples/chart.exr --out "out/samples/$name.exr" --png "out/samples/$name.png"
done
echo
echo "Bundles:  $root/install/OFX/Plugins  (point OFX_PLUGIN_PATH here)"
echo "Samples:  $root/out/samples"
