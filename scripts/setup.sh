#!/usr/bin/env bash
# Installs what building and testing Tarvex needs on Debian 12 (Qt 6 and DejaVu Sans for Ordivo;
# Xvfb, xdotool, xwd and netpbm for `make capturas`, the screenshots of its window; promtool for
# the metrics; Graphviz for the docs' picture; python3-jsonschema for the test that checks the
# API's answers against its document; chromium for the
# test of the live weight page; the MinGW-w64 cross compiler and Wine for the Windows build of the
# service and its tests; msitools and wixl for its MSI installer).
# With --if-needed it only acts when something is missing, so `make` can call it every time.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest
  libboost-dev libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev libssl-dev
  libsystemd-dev systemd debhelper lintian
  libmosquitto-dev mosquitto mosquitto-clients
  locales curl
  clang libclang-rt-14-dev
  qt6-base-dev fonts-dejavu-core xvfb xauth
  xdotool x11-apps x11-utils netpbm
  prometheus graphviz ccache python3-jsonschema
  chromium
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
  msitools wixl
)

ROOT=$(cd "$(dirname "$0")/.." && pwd)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
  # npm installs the Swagger UI files. Checked as a command: a Node.js from another source
  # brings its own npm and conflicts with Debian's npm package.
  command -v npm >/dev/null || echo "nodejs npm"
}

# The page of the API document serves Swagger UI from this npm package (package-lock.json);
# playwright-core drives chromium in the test of the live weight page.
swagger_ui_missing() {
  [ ! -f "$ROOT/node_modules/swagger-ui-dist/swagger-ui-bundle.js" ] ||
    [ ! -f "$ROOT/node_modules/playwright-core/package.json" ] ||
    [ "$ROOT/package-lock.json" -nt "$ROOT/node_modules/.package-lock.json" ]
}

locale_missing() {
  ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=$(missing_packages)
if [ "${1:-}" = "--if-needed" ] && [ -z "$missing" ] && ! locale_missing && ! swagger_ui_missing; then
  exit 0
fi

if [ -n "$missing" ]; then
  echo "setup: installing: $(echo $missing | tr '\n' ' ')"
  as_root apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends $missing
  # Only its promtool is ours (the tests check the service's metrics with it): the Prometheus
  # server the package starts is stopped and kept from starting at boot.
  if echo "$missing" | grep -qw prometheus && [ -d /run/systemd/system ]; then
    as_root systemctl disable --now prometheus >/dev/null 2>&1 || true
  fi
fi

if locale_missing; then
  echo "setup: generating the pt_BR.UTF-8 locale"
  as_root sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
if swagger_ui_missing; then
  echo "setup: installing the npm packages of package-lock.json"
  # No install scripts: the only one is a download counter that would call out to the internet.
  (cd "$ROOT" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
echo "setup: done"
