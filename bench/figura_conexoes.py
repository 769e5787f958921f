"""20,000 connections opened at once against the cap of open connections."""


import conexoes_abertas


# How the figure is taken, as the report tells it.
COMO = [
    "20,000 connections against MaxConexoes=10,000: four client processes open them as fast as "
    "they can while a connection opened before asks GET /test every 0.5 s; the service must stay "
    "up, answer every probe and keep its RSS within 64 MiB (bench/conexoes_abertas.py).",
]


# No earlier value: the cap is new.
ANTES = {}


def medir(bancada):
    return conexoes_abertas.medir(bancada.programas, bancada.pasta("conexoes"))


def linhas(linha, t):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("20,000 connections against a cap of 10,000: service up, probes answered",
          f"{t['sondas_respondidas']} of {t['sondas_respondidas'] + t['sondas_sem_resposta']}",
          "all", t["servico_vivo"] and t["sonda_respondeu"], "")
    linha("20,000 connections against a cap of 10,000: peak RSS",
          f"{t['rss_pico_kib'] / 1024:.1f} MiB", "≤ 64 MiB", t["dentro_de_64_mib"], "")
