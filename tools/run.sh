#!/usr/bin/env bash
# Installs what is missing, builds both deliverables (the VST3 bundle orvel.vst3 and the
# standalone application orvel) and starts the standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target orvel_VST3 orvel_Standalone

artefacts=build/processor/orvel_artefacts/Release
echo "VST3 plug-in: $artefacts/VST3/orvel.vst3 (cmake --install build puts it into ~/.vst3 for a host)"
echo "Starting $artefacts/Standalone/orvel"
exec "$artefacts/Standalone/orvel"
