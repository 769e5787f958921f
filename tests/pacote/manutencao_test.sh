#!/usr/bin/env bash
# The package's maintainer scripts, run as dpkg runs them, in a scratch root (DPKG_ROOT) with
# stand-ins for adduser, getent, chown, dpkg-statoverride and systemctl that record their calls.
set -euo pipefail
fonte=$1
debian="$fonte/debian"
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
falhas=0

for programa in adduser chown dpkg-statoverride systemctl; do
  printf '#!/bin/sh\necho "%s $*" >> "$CHAMADAS"\n' "$programa" >"$trabalho/$programa"
done
# The user exists once adduser made it (or when the test says it was there before).
cat >"$trabalho/getent" <<'FIM'
#!/bin/sh
[ "$1 $2" = "passwd tarvex" ] && [ -e "$DPKG_ROOT/.usuario" ]
FIM
printf '#!/bin/sh\necho "adduser $*" >> "$CHAMADAS"\ncase "$*" in *--system*) touch "$DPKG_ROOT/.usuario";; esac\n' \
  >"$trabalho/adduser"
# No administrator's override of the folder's owner.
printf '#!/bin/sh\necho "dpkg-statoverride $*" >> "$CHAMADAS"\n[ "$1" != --list ]\n' \
  >"$trabalho/dpkg-statoverride"
chmod +x "$trabalho"/*

# A fresh root: optionally a running systemd, an existing user and enabled instances.
preparar() {
  export DPKG_ROOT="$trabalho/raiz" CHAMADAS="$trabalho/chamadas"
  rm -rf "$DPKG_ROOT" "$CHAMADAS"
  mkdir -p "$DPKG_ROOT/etc/systemd/system/multi-user.target.wants"
  : >"$CHAMADAS"
  local opcao
  for opcao in "$@"; do
    case $opcao in
      systemd) mkdir -p "$DPKG_ROOT/run/systemd/system" ;;
      usuario) touch "$DPKG_ROOT/.usuario" ;;
      instancias)
        for i in balanca1 balanca2; do
          ln -s /lib/systemd/system/tarvex@.service \
            "$DPKG_ROOT/etc/systemd/system/multi-user.target.wants/tarvex@$i.service"
          mkdir -p "$DPKG_ROOT/var/lib/tarvex/$i/Logs"
          echo "[Service]" >"$DPKG_ROOT/var/lib/tarvex/$i/config.ini"
        done
        ;;
    esac
  done
}

rodar() {
  PATH="$trabalho:$PATH" sh "$debian/$1" "${@:2}" ||
    { echo "FALHA: $1 ${*:2} ended with $?" >&2; falhas=$((falhas + 1)); }
}

esperar() {  # esperar DESCRIPTION (has|lacks) LINE
  if grep -qxF -- "$3" "$CHAMADAS"; then achou=has; else achou=lacks; fi
  if [ "$achou" != "$2" ]; then
    echo "FALHA: $1: the calls should $([ "$2" = has ] && echo include || echo exclude) '$3'; they were:" >&2
    sed 's/^/    /' "$CHAMADAS" >&2
    falhas=$((falhas + 1))
  fi
}

# First install, on a machine running systemd: the user, in the serial ports' group, owns the
# folder; nothing is enabled or started.
preparar systemd
rodar tarvex.postinst configure
esperar "install" has "adduser --system --group --home /var/lib/tarvex --no-create-home --gecos Tarvex, servico de balancas tarvex"
esperar "install" has "adduser --quiet tarvex dialout"
esperar "install" has "chown tarvex:tarvex $DPKG_ROOT/var/lib/tarvex"
if grep -q '^systemctl' "$CHAMADAS"; then
  echo "FALHA: install called systemctl:" >&2; cat "$CHAMADAS" >&2; falhas=$((falhas + 1))
fi
[ -d "$DPKG_ROOT/var/lib/tarvex" ] || { echo "FALHA: no /var/lib/tarvex" >&2; falhas=$((falhas + 1)); }

# Upgrade with instances running: the user is kept, the running instances take the new program.
preparar systemd usuario instancias
rodar tarvex.postinst configure 1.0.0.0-1
esperar "upgrade" lacks "adduser --system --group --home /var/lib/tarvex --no-create-home --gecos Tarvex, servico de balancas tarvex"
esperar "upgrade" has "systemctl try-restart tarvex@*.service"

# An upgrade does not stop or disable anything.
preparar systemd usuario instancias
rodar tarvex.prerm upgrade 1.0.0.0-2
[ -s "$CHAMADAS" ] && { echo "FALHA: prerm upgrade acted:" >&2; cat "$CHAMADAS" >&2; falhas=$((falhas + 1)); }

# Removal stops and disables every instance and keeps their folders.
preparar systemd usuario instancias
rodar tarvex.prerm remove
esperar "remove" has "systemctl stop tarvex@*.service"
esperar "remove" has "systemctl disable --quiet tarvex@balanca1.service"
esperar "remove" has "systemctl disable --quiet tarvex@balanca2.service"
rodar tarvex.postrm remove
[ -f "$DPKG_ROOT/var/lib/tarvex/balanca1/config.ini" ] ||
  { echo "FALHA: removal lost an instance's config.ini" >&2; falhas=$((falhas + 1)); }

# Removal without a running systemd (a chroot) still disables the instances.
preparar usuario instancias
rodar tarvex.prerm remove
esperar "remove in a chroot" lacks "systemctl stop tarvex@*.service"
esperar "remove in a chroot" has "systemctl disable --quiet tarvex@balanca2.service"

# Purge removes the folders.
preparar usuario instancias
rodar tarvex.postrm purge
[ ! -e "$DPKG_ROOT/var/lib/tarvex" ] ||
  { echo "FALHA: purge kept /var/lib/tarvex" >&2; falhas=$((falhas + 1)); }

[ "$falhas" -eq 0 ] && echo "manutencao: ok"
exit "$falhas"
