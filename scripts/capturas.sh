#!/usr/bin/env bash
# Takes a screenshot of each tab of Ordivo, the real program on a virtual X display (Xvfb),
# into docs/: ordivo_servico.png, ordivo_balanca.png, ordivo_webhook.png, ordivo_seguranca.png,
# ordivo_mqtt.png.
# The "Balança" tab is taken after its test panel has read a weight from the simulated Toledo on a
# pseudo-terminal.
# Usage: scripts/capturas.sh [ORDIVO]   (default build/bin/Ordivo; `make capturas` builds it;
# SimuladorBalanca is taken from the same folder)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ORDIVO=${1:-$ROOT/build/bin/Ordivo}
SIMULADOR=$(dirname "$ORDIVO")/SimuladorBalanca
DESTINO=$ROOT/docs

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Only the screenshots use these: kept out of scripts/setup.sh.
missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v xwd >/dev/null || missing+=(x11-apps)
command -v xwdtopnm >/dev/null || missing+=(netpbm)
command -v xdpyinfo >/dev/null || missing+=(x11-utils)
if [ ${#missing[@]} -gt 0 ]; then
  echo "capturas: installing: ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

pasta=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$pasta"
}
trap cleanup EXIT

# The scale the panel reads: its input is held open here, so it runs until the end.
mkfifo "$pasta/simulador.cmd"
exec 3<>"$pasta/simulador.cmd"
"$SIMULADOR" --modelo 2 --pty --peso 1.25 <&3 >"$pasta/simulador.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^PORTA ' "$pasta/simulador.out" 2>/dev/null && break
  sleep 0.05
done
porta_balanca=$(sed -n 's/^PORTA //p' "$pasta/simulador.out" | head -n 1)
[ -n "$porta_balanca" ] || { echo "capturas: o simulador não começou" >&2; exit 1; }

# A configured scale and webhook, so every control shows a value.
cat >"$pasta/config.ini" <<INI
[Service]
Porta=50994
AtivarLog=S
MonitorarBalancaManual=N
IntervaloLeituraPesoMonitoraManual=500
IntervaloPosEnvioPesoAPI=1500
IntervaloVerificaBalanca=5000
PeriodoArmazenamentoLog=15
EnderecoEscuta=127.0.0.1
TokenAPI=s3gr3d0
[Balanca]
IdBalanca=DOCA-01
Modelo=2
Porta=$porta_balanca
BaudRate=9600
DataBits=8
Parity=0
StopBits=0
HandShake=0
AtivarLogTxt=S
MonitorarBalanca=N
IntervaloMonitorarMs=200
QtdTentativasLeituraErro=3
IntervaloTentativasLeitura=1000
MargemToleranciaPesoKG=0,0029
PesoMinimoEnvioKG=0,005
CompararPesoAnterior=N
TimeOutLePeso=3000
QtdConsistirPesoZeroMonitor=2
CaracterTerminator=#3
[Webhook]
IdIntegracao=loja-centro
URL=https://erp.exemplo.com.br/api
Token=3f9c2a7e
EndpointEnvioPeso=/balanca/peso
EndpointEnvioStatus=/balanca/status
[MQTT]
Servidor=broker.loja-centro.local
Porta=8883
Usuario=doca-01
Senha=s3gr3d0
CertificadoCA=/etc/tarvex/ca-broker.pem
Topico=
Comandos=N
INI

# A display number nobody uses.
tela=99
while [ -e "/tmp/.X$tela-lock" ]; do tela=$((tela + 1)); done
Xvfb ":$tela" -screen 0 800x600x24 -nolisten tcp >"$pasta/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$tela"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$pasta \
  "$ORDIVO" --dir "$pasta" >"$pasta/ordivo.log" 2>&1 &
pids+=($!)
janela=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ordivo$' | head -1)
xdotool windowfocus --sync "$janela"

capturar() {
  sleep 0.5
  xwd -silent -id "$janela" | xwdtopnm 2>/dev/null | pnmtopng >"$DESTINO/$1"
  echo "capturas: $DESTINO/$1"
}
capturar ordivo_servico.png
xdotool key ctrl+Tab
# "Ativar", then "Ler Peso", where the fixed window places them (Qt's widgets are no windows of
# their own that xdotool could find).
clicar() {
  xdotool mousemove --window "$janela" "$1" "$2" click 1
  sleep 1
}
clicar 453 70
clicar 546 70
capturar ordivo_balanca.png
# The tabs' own headers from here: after the read no focused widget is left to take ctrl+Tab.
clicar 190 16
capturar ordivo_webhook.png
clicar 283 16
capturar ordivo_seguranca.png
clicar 345 16
capturar ordivo_mqtt.png
