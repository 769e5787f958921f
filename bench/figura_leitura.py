"""GET /api/v1/leitura with the manual monitor on: answered from the hub, never from the scale."""

import http.client
import json
import time

from comum import FalhaBench, faixa, percentil, resumo


# How the figure is taken, as the report tells it.
COMO = [
    "Reading: GET /api/v1/leitura, one request after another on one keep-alive loopback "
    "connection, with the manual monitor reading the scale (IntervaloLeituraPesoMonitoraManual "
    "200: the simulated Toledo answers about every 400 ms, its 200 ms protocol pause and the "
    "interval). p99 of each run of 2000 requests (500 with --rapido), median of the runs; the "
    "scale's request count shows that no request waited on it.",
]


# No figure before: the route is new.
ANTES = {}


def rodada(porta, quantas):
    conexao = http.client.HTTPConnection("127.0.0.1", porta, timeout=10)
    tempos = []
    for _ in range(quantas):
        inicio = time.perf_counter()
        conexao.request("GET", "/api/v1/leitura")
        resposta = conexao.getresponse()
        corpo = resposta.read()
        tempos.append((time.perf_counter() - inicio) * 1000.0)
        if resposta.status != 200 or "lidoEm" not in json.loads(corpo):
            raise FalhaBench(f"GET /api/v1/leitura respondeu {resposta.status}: {corpo!r}")
    conexao.close()
    return tempos


def medir(bancada):
    quantas = 500 if bancada.rapido else 2000
    servico, simulador = bancada.servico_com_balanca(
        "leitura", servico_extra={"MonitorarBalancaManual": "S",
                                  "IntervaloLeituraPesoMonitoraManual": 200})
    # The manual monitor starts 3 s after the service.
    time.sleep(4.0)
    p99, medianas, pedidos = [], [], []
    for _ in range(bancada.rodadas):
        antes = simulador.requisicoes()
        inicio = time.monotonic()
        tempos = rodada(servico.porta, quantas)
        duracao = time.monotonic() - inicio
        p99.append(percentil(tempos, 99))
        medianas.append(percentil(tempos, 50))
        # The monitor's own reads, one every ~400 ms, are all the scale should have seen.
        pedidos.append((simulador.requisicoes() - antes, round(duracao, 2)))
        print(f"  p99 {p99[-1]:.3f} ms, mediana {medianas[-1]:.3f} ms, "
              f"{pedidos[-1][0]} pedidos à balança em {duracao:.1f} s")
    bancada.fechar_tudo()
    return {"requisicoes": quantas, "p99_ms": resumo(p99), "mediana_ms": resumo(medianas),
            "pedidos_a_balanca": pedidos}


def linhas(linha, r):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("GET /api/v1/leitura with the manual monitor on (p99)",
          f"{faixa(r['p99_ms'], '{:.3f}')} ms; median {faixa(r['mediana_ms'], '{:.3f}')} ms",
          "≤ 2 ms", r["p99_ms"]["mediana"] <= 2.0, None)
