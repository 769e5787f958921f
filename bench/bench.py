#!/usr/bin/env python3
"""Benchmarks of ServiceTarvex against SimuladorBalanca on loopback.

Runs every figure of the table in bench/results.md and writes that table and the raw numbers
(bench/results.json). Only the standard library: load comes from wrk, the reference server is
nginx on its own temporary prefix, CPU and memory come from /proc.

The machine is shared: each comparison measures both sides in the same run and reports their
ratio, and each figure is the median of several runs with its spread (min..max).

Each figure is a module of its own, figura_<name>.py: how it is taken (COMO), its measurement
(medir), its rows of the table (linhas) and the same figure before the event loop (ANTES). What
they share is in comum.py, the report in relatorio.py.
"""

import argparse
import os
import shutil
import sys
import time
from pathlib import Path

import figura_conexoes
import figura_console
import figura_eventos
import figura_leitura
import figura_leitura_rapida
import figura_lentas
import figura_linhas_sem_fim
import figura_memoria
import figura_mqtt
import figura_ocioso
import figura_partida
import figura_responsividade
import figura_sobrecarga_peso
import figura_vazao
from comum import PASTA_BENCH, PASTA_SAIDA, RAIZ, Bancada
from relatorio import escrever_relatorio, linhas_tabela, maquina

# The figures in the table's order.
FIGURAS = {
    "sobrecarga_peso": figura_sobrecarga_peso,
    "vazao": figura_vazao,
    "responsividade": figura_responsividade,
    "lentas": figura_lentas,
    "linhas_sem_fim": figura_linhas_sem_fim,
    "ocioso": figura_ocioso,
    "memoria": figura_memoria,
    "eventos": figura_eventos,
    "partida": figura_partida,
    "conexoes": figura_conexoes,
    "leitura_rapida": figura_leitura_rapida,
    "mqtt": figura_mqtt,
    "leitura": figura_leitura,
    "console": figura_console,
}
# The figures the event-loop server was built to meet, for a run on a quiet machine.
NOVAS = ["sobrecarga_peso", "vazao", "lentas", "linhas_sem_fim", "memoria"]


def main():
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--bin", default=str(RAIZ / "build" / "release" / "bin"),
                            help="folder of ServiceTarvex and SimuladorBalanca")
    argumentos.add_argument("--modelo", type=int,
                            default=int(os.environ.get("TARVEX_BENCH_MODELO", "2")))
    argumentos.add_argument("--rodadas", type=int, default=3)
    argumentos.add_argument("--rapido", action="store_true",
                            help="shorter runs, to try the bench itself (not for results)")
    argumentos.add_argument("--so", nargs="*", choices=list(FIGURAS), help="only these figures")
    argumentos.add_argument("--novas", action="store_true",
                            help="only the figures of the event-loop server: " + ", ".join(NOVAS))
    argumentos.add_argument("--saida", default=str(PASTA_BENCH),
                            help="folder for results.md and results.json")
    opcoes = argumentos.parse_args()

    programas = Path(opcoes.bin)
    for programa in ["ServiceTarvex", "SimuladorBalanca"]:
        if not (programas / programa).exists():
            sys.exit(f"bench: {programas / programa} não existe; compile o preset release")
    for ferramenta in ["wrk"]:
        if not shutil.which(ferramenta):
            sys.exit(f"bench: {ferramenta} não está instalado (bench/ferramentas.sh)")

    if PASTA_SAIDA.exists():
        shutil.rmtree(PASTA_SAIDA)
    PASTA_SAIDA.mkdir(parents=True)
    bancada = Bancada(programas, opcoes.modelo, opcoes.rodadas, opcoes.rapido)
    resultados = {"maquina": maquina(), "modelo": opcoes.modelo, "rodadas": opcoes.rodadas,
                  "rapido": opcoes.rapido}
    inicio = time.monotonic()
    try:
        for figura in opcoes.so or (NOVAS if opcoes.novas else list(FIGURAS)):
            print(f"bench: {figura}", flush=True)
            comeco = time.monotonic()
            resultados[figura] = FIGURAS[figura].medir(bancada)
            print(f"  ({time.monotonic() - comeco:.0f} s)", flush=True)
    finally:
        bancada.fechar_tudo()
    resultados["maquina"]["carga_media_fim"] = os.getloadavg()
    resultados["duracao_s"] = round(time.monotonic() - inicio, 1)
    saida = Path(opcoes.saida)
    escrever_relatorio(resultados, FIGURAS, saida / "results.md", saida / "results.json")
    for figura, valor, meta, atingida, _ in linhas_tabela(resultados, FIGURAS):
        print(f"  {figura}: {valor} (meta {meta}: {atingida})")
    print(f"bench: {saida / 'results.md'} ({resultados['duracao_s']} s)")


if __name__ == "__main__":
    main()
