#!/usr/bin/env python3
"""Reads that end on a complete answer (LeituraRapida=S) against the fixed protocol pause (N).

Each figure measures both settings in the same run, on the same simulated scale:
  - a weight over loopback TCP: the Toledo, a repeating model (Filizola) and a listening model
    (Precision, streaming a frame every 10 ms);
  - a weight over a pseudo-terminal with the simulator pacing its answer at 9600 baud;
  - a repeating model whose scale settles after three unstable answers ("instavel 3").

Run alone (python3 bench/figura_leitura_rapida.py [--bin DIR]) or as the figure "leitura_rapida"
of bench/bench.py.
"""

import argparse
import http.client
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import comum

TOLEDO, FILIZOLA, PRECISION = 2, 1, 26
# Bytes of the Toledo's P03 frame and the time of one byte at 9600 baud, 8N1.
BYTES_P03 = 17
MS_POR_BYTE_9600 = 10_000 / 9600


class SimuladorComOpcoes(comum.Simulador):
    """SimuladorBalanca with options of its own (--pty, --baud, --continuo)."""

    def __init__(self, programas, modelo, opcoes):
        self.processo = subprocess.Popen(
            [str(programas / "SimuladorBalanca"), "--modelo", str(modelo), "--peso", "1.25",
             *opcoes], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, bufsize=1)
        self.linhas = comum.queue.Queue()
        comum.threading.Thread(target=self._ler, daemon=True).start()
        primeira = self._linha(5.0)
        if not primeira or not primeira.startswith("PORTA "):
            comum.parar_processo(self.processo)
            raise comum.FalhaBench(f"o simulador do modelo {modelo} não começou: {primeira!r}")
        self.porta = primeira.split(" ", 1)[1]


def servico(programas, pasta, modelo, porta_balanca, rapida):
    balanca = comum.config_balanca(modelo, porta_balanca)
    balanca.update({"AtivarLogTxt": "N", "TimeOutLePeso": 3000,
                    "LeituraRapida": "S" if rapida else "N"})
    s = comum.Servico(programas, pasta, {"Service": comum.config_servico(comum.porta_livre(),
                                                                         AtivarLog="N"),
                                         "Balanca": balanca})
    s.iniciar()
    s.esperar_balanca()
    return s


def leituras(servico_, quantas, antes=None):
    """Latencies in ms of `quantas` weight reads; `antes` runs before each (not timed)."""
    conexao = http.client.HTTPConnection("127.0.0.1", servico_.porta, timeout=30)
    tempos = []
    for _ in range(quantas):
        if antes:
            antes()
        inicio = time.perf_counter()
        status, corpo = comum.ler_peso(conexao)
        tempos.append((time.perf_counter() - inicio) * 1000.0)
        if status != 200:
            raise comum.FalhaBench(f"GET /api/v1/peso respondeu {status}: {corpo!r}")
    conexao.close()
    return tempos


def comparar(programas, modelo, opcoes_simulador, quantas, antes=None):
    """Median latency with S and with N on one simulator."""
    simulador = SimuladorComOpcoes(programas, modelo, opcoes_simulador)
    resultado = {}
    try:
        for rapida in (True, False):
            with tempfile.TemporaryDirectory(prefix="leitura-rapida-") as pasta:
                s = servico(programas, pasta, modelo, simulador.porta, rapida)
                try:
                    preparo = (lambda: antes(simulador)) if antes else None
                    tempos = leituras(s, quantas, preparo)
                finally:
                    s.parar()
            resultado["S" if rapida else "N"] = {
                "mediana_ms": round(statistics.median(tempos), 2),
                "min_ms": round(min(tempos), 2), "max_ms": round(max(tempos), 2),
                "amostras": len(tempos)}
    finally:
        simulador.parar()
    return resultado


# How the figure is taken, as the report tells it.
COMO = [
    "LeituraRapida: GET /api/v1/peso against two services on the same simulated scale, one with "
    "LeituraRapida=S and one with N, in the same run: a Toledo, a Filizola (repeats) and a "
    "Precision (listens, a frame every 10 ms) over loopback TCP; a Toledo on a pseudo-terminal "
    "paced at 9600 baud; a Filizola whose scale settles after three unstable answers.",
]


# No earlier value: the fast read is new.
ANTES = {}


def medir(bancada):
    programas, quantas = bancada.programas, (10 if bancada.rapido else 40)
    r = {}
    r["tcp_toledo"] = comparar(programas, TOLEDO, ["--tcp", "0"], quantas)
    r["tcp_repete"] = comparar(programas, FILIZOLA, ["--tcp", "0"], quantas)
    r["tcp_escuta"] = comparar(programas, PRECISION, ["--tcp", "0", "--continuo", "10"], quantas)
    r["pty_9600"] = comparar(programas, TOLEDO, ["--pty", "--baud", "9600"], quantas)
    r["pty_9600"]["limite_ms"] = round(BYTES_P03 * MS_POR_BYTE_9600 + 5, 2)
    r["instavel_3"] = comparar(programas, FILIZOLA, ["--tcp", "0"], max(5, quantas // 4),
                               antes=lambda simulador: simulador.comando("instavel 3"))
    r["instavel_3"]["limite_ms"] = round(4 * (r["tcp_repete"]["S"]["mediana_ms"] + 5), 2)
    return r


def linhas(linha, r):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    if not r:
        return
    for chave, nome in (("tcp_toledo", "Toledo"), ("tcp_repete", "Filizola (repeats)"),
                        ("tcp_escuta", "Precision (listens, a frame every 10 ms)")):
        s, n = r[chave]["S"]["mediana_ms"], r[chave]["N"]["mediana_ms"]
        linha(f"LeituraRapida=S weight over loopback TCP, {nome}, median",
              f"{s:.2f} ms; N {n:.2f} ms", "≤ 15 ms", s <= 15, "")
    p = r["pty_9600"]
    linha("LeituraRapida=S weight over a pty at 9600 baud (Toledo, 17 bytes), median",
          f"{p['S']['mediana_ms']:.2f} ms; N {p['N']['mediana_ms']:.2f} ms",
          f"≤ {p['limite_ms']:.1f} ms", p["S"]["mediana_ms"] <= p["limite_ms"], "")
    i = r["instavel_3"]
    linha("LeituraRapida=S settled weight after 3 unstable answers (Filizola), median",
          f"{i['S']['mediana_ms']:.2f} ms; N {i['N']['mediana_ms']:.2f} ms",
          f"≤ {i['limite_ms']:.1f} ms", i["S"]["mediana_ms"] <= i["limite_ms"], "")


def main():
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--bin", default=str(comum.RAIZ / "build" / "release" / "bin"))
    argumentos.add_argument("--rapido", action="store_true")
    opcoes = argumentos.parse_args()
    comum.PASTA_SAIDA.mkdir(parents=True, exist_ok=True)
    bancada = comum.Bancada(Path(opcoes.bin), TOLEDO, 1, opcoes.rapido)
    resultado = medir(bancada)
    tabela = []
    linhas(lambda figura, valor, meta, atingida, _: tabela.append(
        (figura, valor, meta, atingida)), resultado)
    for figura, valor, meta, atingida in tabela:
        print(f"{figura}: {valor} (meta {meta}: {'yes' if atingida else 'NO'})")
    comum.json.dump(resultado, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
