"""The fleet's figures on MQTT: ServiceTarvex publishing to a mosquitto of the bench's own.

- latency from a load placed on the simulated scale to its <base>/peso at a subscriber
  (LeituraRapida=S), median of the samples;
- 20 services, one simulated scale each, on one broker: every weight change of every scale
  delivered; each service's RSS growth from MQTT; the broker away for 60 s, and the RSS again.

The figure "mqtt" of bench.py; the shared helpers are comum.py's. Besides them, only mosquitto's
own programs (mosquitto, mosquitto_sub).
"""

import json
import os
import queue
import shutil
import statistics
import subprocess
import threading
import time
from pathlib import Path

from comum import (FalhaBench, Servico, Simulador, config_servico, parar_processo, pedir,
                   porta_livre, rss_kib)

MEDIANA_MAXIMA_MS = 200.0
CRESCIMENTO_MAXIMO_KIB = 2048
SERVICOS = 20


class Broker:
    def __init__(self, pasta):
        self.porta = porta_livre()
        self.conf = Path(pasta) / "mosquitto.conf"
        self.conf.write_text(f"user {os.environ.get('USER') or 'root'}\n"
                             f"listener {self.porta} 127.0.0.1\nallow_anonymous true\n")
        self.processo = None
        self.iniciar()

    def iniciar(self):
        self.processo = subprocess.Popen(["mosquitto", "-c", str(self.conf)],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def parar(self):
        parar_processo(self.processo, 5.0)


class Assinante:
    """mosquitto_sub printing the moment of arrival, topic and body of every message."""

    def __init__(self, porta, filtro):
        self.processo = subprocess.Popen(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(porta), "-t", filtro, "-q", "1",
             "-F", "%U %t %p"], stdout=subprocess.PIPE, text=True, bufsize=1)
        self.fila = queue.Queue()
        threading.Thread(target=self._ler, daemon=True).start()

    def _ler(self):
        for linha in self.processo.stdout:
            momento, topico, corpo = linha.rstrip("\n").split(" ", 2)
            self.fila.put((float(momento), topico, corpo))

    def aguardar(self, topico, corpo, prazo=10.0):
        return self.aguardar_todos([topico], corpo, prazo)

    def aguardar_todos(self, topicos, corpo, prazo=10.0):
        """Waits until `corpo` came on every topic, in whatever order the publishers sent it, and
        returns the moment of the last one."""
        faltam = set(topicos)
        limite = time.monotonic() + prazo
        while faltam and time.monotonic() < limite:
            try:
                momento, t, c = self.fila.get(timeout=max(0.01, limite - time.monotonic()))
            except queue.Empty:
                break
            if t in faltam and peso_de(c) == corpo:
                faltam.discard(t)
        if faltam:
            raise FalhaBench(f"{' '.join(sorted(faltam))} {corpo} não chegou")
        return momento

    def todas(self, espera=1.0):
        mensagens = []
        while True:
            try:
                mensagens.append(self.fila.get(timeout=espera))
            except queue.Empty:
                return mensagens

    def parar(self):
        parar_processo(self.processo, 5.0)


def secoes(porta_api, simulador, id_balanca, mqtt):
    return {
        "Service": config_servico(porta_api, IntervaloEventosMs=50),
        "Balanca": {"IdBalanca": id_balanca, "Modelo": 2, "Porta": simulador.porta,
                    "TimeOutLePeso": 1000, "QtdTentativasLeituraErro": 1, "LeituraRapida": "S"},
        "MQTT": mqtt,
    }


def corpo_peso(peso):
    return json.dumps({"peso": peso}, separators=(",", ":"))


def peso_de(corpo):
    """A weight event's body without the reading's facts (idBalanca, lidoEm...)."""
    try:
        dados = json.loads(corpo)
    except ValueError:
        return corpo
    if not isinstance(dados, dict) or "peso" not in dados:
        return corpo
    return corpo_peso(dados["peso"])


def latencia(programas, pasta, amostras):
    broker = Broker(pasta)
    simulador = Simulador(programas, 2, "1")
    servico = Servico(programas, Path(pasta) / "latencia",
                      secoes(porta_livre(), simulador, "lat",
                             {"Servidor": "127.0.0.1", "Porta": broker.porta}))
    assinante = None
    try:
        servico.iniciar()
        servico.esperar_balanca()
        assinante = Assinante(broker.porta, "tarvex/lat/peso")
        assinante.aguardar("tarvex/lat/peso", corpo_peso(1))
        tempos = []
        for i in range(amostras):
            peso = 2 + i % 2
            simulador.comando(f"peso {peso}")
            colocado = time.time()
            tempos.append((assinante.aguardar("tarvex/lat/peso", corpo_peso(peso)) - colocado)
                          * 1000)
        return {"mediana_ms": round(statistics.median(tempos), 1),
                "p90_ms": round(sorted(tempos)[int(len(tempos) * 0.9) - 1], 1),
                "amostras": len(tempos)}
    finally:
        for coisa in (assinante, servico, simulador, broker):
            if coisa:
                coisa.parar()


def frota(programas, pasta, rodadas, fora_s):
    broker = Broker(pasta)
    simuladores, servicos = [], []
    assinante = None
    try:
        for i in range(SERVICOS):
            simulador = Simulador(programas, 2, "1")
            simuladores.append(simulador)
            servico = Servico(programas, Path(pasta) / f"s{i}",
                              secoes(porta_livre(), simulador, f"b{i}", {"Servidor": ""}))
            servico.iniciar()
            servicos.append(servico)
        for servico in servicos:
            servico.esperar_balanca()
        time.sleep(2)
        sem_mqtt = [rss_kib(s.pid) for s in servicos]

        assinante = Assinante(broker.porta, "tarvex/+/peso")
        for servico in servicos:
            pedir(servico.porta, "POST", "/api/v1/mqtt",
                  json.dumps({"Servidor": "127.0.0.1", "Porta": broker.porta}))
        assinante.aguardar_todos([f"tarvex/b{i}/peso" for i in range(SERVICOS)], corpo_peso(1),
                                 prazo=30)
        esperadas = 0
        for r in range(rodadas):
            for simulador in simuladores:
                simulador.comando(f"peso {2 + r}")
            esperadas += SERVICOS
            time.sleep(1.0)
        recebidas = [m for m in assinante.todas(3.0) if m[1].endswith("/peso")]
        ultimos = {}
        for _, topico, corpo in recebidas:
            ultimos[topico] = corpo
        entregues = len(recebidas)
        todas = all(peso_de(ultimos.get(f"tarvex/b{i}/peso", "")) == corpo_peso(1 + rodadas)
                    for i in range(SERVICOS))
        com_mqtt = [rss_kib(s.pid) for s in servicos]

        broker.parar()
        fim = time.monotonic() + fora_s
        r = 0
        while time.monotonic() < fim:
            for simulador in simuladores:
                simulador.comando(f"peso {10 + r % 5}")
            r += 1
            time.sleep(2.0)
        fora = [rss_kib(s.pid) for s in servicos]
        broker.iniciar()

        crescimento = [c - s for c, s in zip(com_mqtt, sem_mqtt)]
        crescimento_fora = [f - s for f, s in zip(fora, sem_mqtt)]
        return {"mudancas": esperadas, "entregues": entregues, "todas_entregues": todas,
                "crescimento_max_kib": max(crescimento),
                "crescimento_fora_max_kib": max(crescimento_fora)}
    finally:
        for coisa in [assinante] + servicos + simuladores + [broker]:
            if coisa:
                coisa.parar()


# How the figure is taken, as the report tells it.
COMO = [
    "MQTT: a load placed on a simulated Toledo until its <base>/peso reaches a mosquitto_sub "
    "subscriber (LeituraRapida=S); 20 services, one simulated scale each, on one mosquitto: "
    "every weight change delivered, each service's RSS growth from MQTT, and again after the "
    "broker was away for 60 s.",
]


# No earlier value: MQTT is new.
ANTES = {}


def medir(bancada, b=None):
    if not shutil.which("mosquitto"):
        raise FalhaBench("mosquitto não está instalado (scripts/setup.sh)")
    pasta = bancada.pasta("mqtt")
    rapido = bancada.rapido
    return {"latencia": latencia(bancada.programas, pasta, 10 if rapido else 40),
            "frota": frota(bancada.programas, pasta, 2 if rapido else 5, 10 if rapido else 60)}


def linhas(linha, e):
    """The table's rows of this figure."""
    lat, fro = e["latencia"], e["frota"]
    linha(f"Load → <base>/peso at an MQTT subscriber (LeituraRapida=S), median of "
          f"{lat['amostras']}", f"{lat['mediana_ms']} ms (p90 {lat['p90_ms']} ms)",
          f"≤ {MEDIANA_MAXIMA_MS:.0f} ms", lat["mediana_ms"] <= MEDIANA_MAXIMA_MS, "")
    linha(f"{SERVICOS} services on one broker: weight changes delivered",
          f"{fro['entregues']} of {fro['mudancas']}; last weight of every scale: "
          f"{'yes' if fro['todas_entregues'] else 'no'}", "all",
          fro["todas_entregues"] and fro["entregues"] >= fro["mudancas"], "")
    linha(f"RSS growth from MQTT, largest of the {SERVICOS}",
          f"{fro['crescimento_max_kib'] / 1024:.2f} MiB", "≤ 2 MiB",
          fro["crescimento_max_kib"] <= CRESCIMENTO_MAXIMO_KIB, "")
    linha("The same after the broker was away",
          f"{fro['crescimento_fora_max_kib'] / 1024:.2f} MiB", "≤ 2 MiB",
          fro["crescimento_fora_max_kib"] <= CRESCIMENTO_MAXIMO_KIB, "")
