"""Slow clients."""

import multiprocessing
import socket
import statistics
import time

from comum import elevar_limite_de_arquivos, percentil, sondar_teste


# How the figure is taken, as the report tells it.
COMO = [
    "Slow clients: a process of its own holds 1,000 connections that each send a request "
    "line and then one header byte a second, reopening each one the service closes at its "
    "request deadline; meanwhile GET /test is asked on a new connection every 50 ms for 60 s, "
    "each probe given 3 s.",
]


# The same figure for the server before the event loop.
ANTES = {
    "lentas": "no answer within 3 s while the clients keep opening connections",
}


def gotejar(porta, quantas, parar, fila):
    """Holds `quantas` connections that send a request line and then one header byte per second
    each, reopening every connection the service closes. Runs in a process of its own."""
    elevar_limite_de_arquivos(quantas + 256)

    def abrir():
        s = socket.create_connection(("127.0.0.1", porta), timeout=5)
        s.sendall(b"GET /test HTTP/1.1\r\nHost: x\r\nX-Lento: ")
        s.setblocking(False)
        return s

    conexoes = []
    for _ in range(quantas):
        try:
            conexoes.append(abrir())
        except OSError:
            pass
    fila.put(len(conexoes))
    reaberturas = 0
    lote = max(1, quantas // 10)
    i = 0
    while not parar.is_set():
        # A tenth of the connections every 100 ms: each gets a byte a second.
        for _ in range(lote):
            if not conexoes:
                break
            i = (i + 1) % len(conexoes)
            try:
                conexoes[i].send(b"a")
            except OSError:
                conexoes[i].close()
                try:
                    conexoes[i] = abrir()
                    reaberturas += 1
                except OSError:
                    pass
        time.sleep(0.1)
    for s in conexoes:
        s.close()
    fila.put({"reaberturas": reaberturas})


def medir(bancada):
    """1,000 connections trickle their headers while GET /test is probed on a new connection
    every 50 ms; the trickling runs in a process of its own, so it never delays the probes."""
    duracao = 10 if bancada.rapido else 60
    conexoes = 1000
    elevar_limite_de_arquivos(conexoes + 256)
    servico, _ = bancada.servico_com_balanca("lentas")
    contexto = multiprocessing.get_context("fork")
    fila = contexto.Queue()
    parar = contexto.Event()
    ataque = contexto.Process(target=gotejar,
                              args=(servico.porta, conexoes, parar, fila), daemon=True)
    ataque.start()
    abertas = fila.get(timeout=60)
    latencias, falhas = [], 0
    fim = time.monotonic() + duracao
    while time.monotonic() < fim:
        latencia = sondar_teste(servico.porta, 3.0)
        if latencia is None:
            falhas += 1
        else:
            latencias.append(latencia)
        time.sleep(0.05)
    parar.set()
    relatorio = fila.get(timeout=30)
    ataque.join(10)
    bancada.fechar_tudo()
    total = len(latencias) + falhas
    print(f"  {abertas} conexões abertas de início, {relatorio['reaberturas']} reaberturas; "
          f"{len(latencias)} de {total} sondas respondidas, p99 "
          f"{percentil(latencias, 99):.2f} ms, máximo {max(latencias, default=0):.2f} ms")
    return {
        "duracao_s": duracao,
        "conexoes": conexoes,
        "abertas_no_inicio": abertas,
        "reaberturas": relatorio["reaberturas"],
        "sondas": total,
        "respondidas": len(latencias),
        "p99_ms": percentil(latencias, 99),
        "mediana_ms": statistics.median(latencias) if latencias else float("nan"),
        "max_ms": max(latencias, default=float("nan")),
    }


def linhas(linha, l):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha(f"Slow clients: p99 GET /test while {l['conexoes']:,} connections trickle their "
          f"headers for {l['duracao_s']} s",
          f"{l['p99_ms']:.2f} ms; {l['respondidas']} of {l['sondas']} probes answered",
          "every probe answered, ≤ 50 ms",
          l["respondidas"] == l["sondas"] and l["p99_ms"] <= 50, "lentas")
