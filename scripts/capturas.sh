#!/usr/bin/env bash
# Takes screenshots of Ordivo, the real program on a virtual X display (Xvfb), into docs/: the
# picker of this machine's scales (ordivo_instancias.png: two instances, one with its service
# running), then each tab of the instance opened from it: ordivo_servico.png, ordivo_balanca.png,
# ordivo_webhook.png, ordivo_seguranca.png, ordivo_mqtt.png. The "Balança" tab is taken after its
# test panel has read a weight from the simulated Toledo on a pseudo-terminal. Last, the console
# in chromium: console_servico.png, console_balanca.png, console_webhook.png,
# console_seguranca.png, console_mqtt.png and console_teste.png.
# Usage: scripts/capturas.sh [ORDIVO]   (default build/bin/Ordivo; `make capturas` builds it and
# installs the tools through scripts/setup.sh; ServiceTarvex and SimuladorBalanca are taken from
# the same folder)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ORDIVO=${1:-$ROOT/build/bin/Ordivo}
BIN=$(dirname "$ORDIVO")
SIMULADOR=$BIN/SimuladorBalanca
SERVICO=$BIN/ServiceTarvex
DESTINO=$ROOT/docs

for ferramenta in Xvfb xdotool xwd xwdtopnm pnmtopng xdpyinfo curl; do
  command -v "$ferramenta" >/dev/null ||
    { echo "capturas: $ferramenta ausente: rode scripts/setup.sh" >&2; exit 1; }
done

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

# A port no program listens on, from `desde` up.
porta_livre() {
  local porta=$1
  while (exec 9<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; do porta=$((porta + 1)); done
  echo "$porta"
}

# Two instances of the service, as the package keeps them: balanca1 runs, on a simulated scale of
# its own over TCP; balanca2, the one the tabs show, is stopped and tried by the test panel.
instancias=$pasta/instancias
mkdir -p "$instancias/balanca1" "$instancias/balanca2"
porta1=$(porta_livre 50994)
mkfifo "$pasta/simulador1.cmd"
exec 4<>"$pasta/simulador1.cmd"
"$SIMULADOR" --modelo 36 --tcp 0 --peso 0.5 <&4 >"$pasta/simulador1.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^PORTA ' "$pasta/simulador1.out" 2>/dev/null && break
  sleep 0.05
done
cat >"$instancias/balanca1/config.ini" <<INI
[Service]
Porta=$porta1
[Balanca]
IdBalanca=CAIXA-01
Modelo=36
Porta=$(sed -n 's/^PORTA //p' "$pasta/simulador1.out" | head -n 1)
INI
"$SERVICO" --dir "$instancias/balanca1" --nome tarvex@balanca1 >"$pasta/servico.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$porta1/test" && break
  sleep 0.1
done
porta2=$(porta_livre $((porta1 + 1)))

# A configured scale and webhook, so every control shows a value.
cat >"$instancias/balanca2/config.ini" <<INI
[Service]
Porta=$porta2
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

# Started as from the desktop menu: no folder, so it offers the instances.
LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$pasta \
  TARVEX_INSTANCIAS=$instancias "$ORDIVO" >"$pasta/ordivo.log" 2>&1 &
pids+=($!)

capturar() {
  sleep 0.5
  xwd -silent -id "$janela" | xwdtopnm 2>/dev/null | pnmtopng >"$DESTINO/$1"
  echo "capturas: $DESTINO/$1"
}
janela=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ordivo - Balanças$' | head -1)
xdotool windowfocus --sync "$janela"
# Until both services were asked.
sleep 1.5
capturar ordivo_instancias.png
xdotool key Down Return

janela=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ordivo - balanca2$' | head -1)
xdotool windowfocus --sync "$janela"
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

# The console (GET /console), each tab and the test panel, from the real page in chromium on a
# service of its own: console_servico.png ... console_mqtt.png, console_teste.png.
node "$ROOT/tests/pagina/console_test.mjs" "$SERVICO" "$SIMULADOR" --capturas "$DESTINO"
