#!/usr/bin/env bash
# Checks the package's systemd units with `systemd-analyze verify` in a scratch root that holds
# the package's files (the extracted .deb, or the same files laid out from a build). The root
# gets this machine's own systemd units beside them (targets the unit refers to) and its kill,
# and the check fails on any complaint, warnings included.
set -euo pipefail
raiz=$(cd "$1" && pwd)
cp -an /lib/systemd/system/. "$raiz/lib/systemd/system/"
# The units' reload sends SIGHUP with procps' kill, a dependency of the package.
install -D -m 0755 /bin/kill "$raiz/bin/kill"
saida=$(MANPATH="$raiz/usr/share/man" systemd-analyze verify --root="$raiz" \
  tarvex@balanca1.service 2>&1) || { echo "$saida" >&2; exit 1; }
if [ -n "$saida" ]; then
  echo "$saida" >&2
  exit 1
fi
echo "verificar_unidades: tarvex@.service sem queixas"
