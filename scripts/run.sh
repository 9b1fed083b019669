#!/usr/bin/env bash
# Installs what Orbica needs, builds it and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
bash scripts/build.sh
if [ -x build/bin/orbica ]; then
  exec build/bin/orbica "$@"
fi
echo "Built:"; ls build/bin
