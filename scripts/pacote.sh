#!/usr/bin/env bash
# Builds the Debian package from this working tree into build/pacote/, then checks it: lintian
# must report no error, and its systemd unit must pass `systemd-analyze verify` in a scratch root
# holding the extracted package.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SAIDA="$ROOT/build/pacote"
FONTE="$SAIDA/tarvex"

rm -rf "$SAIDA"
mkdir -p "$FONTE"
# The tree as it stands (committed or not, ignored files left out), and the Swagger UI files
# that npm put in node_modules.
(cd "$ROOT" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 -I{} sh -c '[ -e "{}" ] && printf "%s\0" "{}"' |
  tar --null -T - -cf -) | tar -xf - -C "$FONTE"
mkdir -p "$FONTE/node_modules"
cp -a "$ROOT/node_modules/swagger-ui-dist" "$FONTE/node_modules/"

cd "$FONTE"
dpkg-checkbuilddeps
# ccache only speeds the build up: used where it is installed, and a launcher inherited from the
# caller's shell is dropped where it is not, so a fresh machine builds the package all the same.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$ROOT"
else
  unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
fi
DEB_BUILD_OPTIONS="nocheck parallel=${JOBS:-2}" dpkg-buildpackage -b -us -uc
cd "$SAIDA"
deb=$(ls tarvex_*.deb)
echo "pacote: $SAIDA/$deb"

lintian --fail-on error --tag-display-limit 0 "$deb"

raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
dpkg-deb -x "$deb" "$raiz"
"$ROOT/scripts/verificar_unidades.sh" "$raiz"
