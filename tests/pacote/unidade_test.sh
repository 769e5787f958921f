#!/usr/bin/env bash
# The template unit, laid out in a scratch root where the package puts it, passes
# `systemd-analyze verify`; so does it fail when a key is misspelt or the program is missing,
# so a pass means something.
set -euo pipefail
fonte=$1 programa=$2
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT

montar() {
  rm -rf "${raiz:?}"/*
  install -D -m 0644 "$fonte/debian/tarvex@.service" "$raiz/lib/systemd/system/tarvex@.service"
  install -D -m 0755 "$programa" "$raiz/usr/bin/ServiceTarvex"
  install -D -m 0644 "$fonte/docs/man/ServiceTarvex.8" "$raiz/usr/share/man/man8/ServiceTarvex.8"
}

montar
"$fonte/scripts/verificar_unidades.sh" "$raiz"

montar
sed -i 's/^NoNewPrivileges=/NoNewPrivilege=/' "$raiz/lib/systemd/system/tarvex@.service"
if "$fonte/scripts/verificar_unidades.sh" "$raiz" 2>/dev/null; then
  echo "FALHA: a misspelt key passed" >&2
  exit 1
fi

montar
rm "$raiz/usr/bin/ServiceTarvex"
if "$fonte/scripts/verificar_unidades.sh" "$raiz" 2>/dev/null; then
  echo "FALHA: a unit whose program is missing passed" >&2
  exit 1
fi

echo "unidade: ok"
