#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test
# (GUI tests under a virtual display), then runs the engine tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_WERROR=ON
cmake --build build -j "$jobs"
xvfb-run -a ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_ENGINE_ONLY=ON \
      -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCH=OFF -DORVEL_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"

echo "All tests passed."
