#!/usr/bin/env bash
# Fresh machine to installed plug-in: dependencies, Release build, bundle into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
bash scripts/configure.sh release
cmake --build build/release --target QuillonPlugin_VST3 -j "$jobs"

bundle=$(find build/release -type d -name "Quillon Plugin.vst3" -path "*VST3*" | head -n 1)
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quillon Plugin.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quillon Plugin.vst3"
