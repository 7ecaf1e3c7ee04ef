#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

echo "Built everything in build/. The standalone application is not part of the build yet."
