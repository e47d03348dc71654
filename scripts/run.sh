#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zentrova (the floating panel unless
# arguments name another role, e.g. --role=viewer --image-path=shot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/src/zentrova "$@"
