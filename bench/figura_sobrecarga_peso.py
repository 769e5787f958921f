"""Weight read overhead."""

import http.client
import statistics
import time

from comum import faixa, FalhaBench, ler_peso, percentil, resumo


# The fixed wait of the Toledo protocol between the request and the read.
ESPERA_PROTOCOLO_MS = 200.0


# How the figure is taken, as the report tells it.
COMO = [
    "Weight read overhead: 200 sequential GET /api/v1/peso on one persistent HTTP/1.1 "
    "connection, the scale answering at once; each latency minus the protocol's fixed 200 ms "
    "wait. Service and scale traffic logs on, as a newcomer's config.ini has them. Reference, "
    "in the same run after every read (as many samples as the weight's): the client itself "
    "sleeps 200 ms and then asks GET /test, so its excess is what waking up after 200 ms and "
    "one HTTP exchange cost on this machine, without the scale.",
    "Weight read overhead, p99: on a shared machine it swings with the machine, and so does "
    "its reference; it is judged against the reference of the same run, at most 2 ms above it, "
    "both taken over all the rounds' samples together. How many samples on each side took more "
    "than 5 ms shows how often the machine stalled during the run.",
]


# The same figure for the server before the event loop.
ANTES = {
    "peso_mediana": "0.94 ms; reference 0.72 ms",
    "peso_p99": "2.63 ms; reference 2.55 ms",
}


def sobra_do_peso(conexao):
    inicio = time.perf_counter()
    status, corpo = ler_peso(conexao)
    decorrido = (time.perf_counter() - inicio) * 1000.0
    if status != 200:
        raise FalhaBench(f"GET /api/v1/peso respondeu {status}: {corpo!r}")
    return decorrido - ESPERA_PROTOCOLO_MS


def sobra_da_referencia(conexao):
    inicio = time.perf_counter()
    time.sleep(ESPERA_PROTOCOLO_MS / 1000.0)
    conexao.request("GET", "/test")
    resposta = conexao.getresponse()
    resposta.read()
    return (time.perf_counter() - inicio) * 1000.0 - ESPERA_PROTOCOLO_MS


def medir(bancada):
    quantidade = 40 if bancada.rapido else 200
    servico, _ = bancada.servico_com_balanca("peso")
    conexao = http.client.HTTPConnection("127.0.0.1", servico.porta, timeout=30)
    ler_peso(conexao)
    rodadas = []
    for rodada in range(bancada.rodadas):
        sobras, referencia = [], []
        for _ in range(quantidade):
            sobras.append(sobra_do_peso(conexao))
            # After every read, the machine's own share: the client sleeps the same 200 ms
            # and asks GET /test, which touches no scale. As many samples on each side, so
            # both p99s are taken the same way from the same stretch of the machine's life.
            referencia.append(sobra_da_referencia(conexao))
        rodadas.append({"mediana_ms": statistics.median(sobras),
                        "p99_ms": percentil(sobras, 99), "max_ms": max(sobras),
                        "min_ms": min(sobras),
                        "referencia_mediana_ms": statistics.median(referencia),
                        "referencia_p99_ms": percentil(referencia, 99),
                        "amostras_ms": [round(x, 3) for x in sobras],
                        "referencia_amostras_ms": [round(x, 3) for x in referencia]})
        print(f"  rodada {rodada + 1}: mediana {rodadas[-1]['mediana_ms']:.3f} ms, "
              f"p99 {rodadas[-1]['p99_ms']:.3f} ms; referência: mediana "
              f"{rodadas[-1]['referencia_mediana_ms']:.3f} ms, p99 "
              f"{rodadas[-1]['referencia_p99_ms']:.3f} ms")
    conexao.close()
    bancada.fechar_tudo()
    return {
        "pedidos_por_rodada": quantidade,
        "mediana_ms": resumo([r["mediana_ms"] for r in rodadas]),
        "p99_ms": resumo([r["p99_ms"] for r in rodadas]),
        "referencia_mediana_ms": resumo([r["referencia_mediana_ms"] for r in rodadas]),
        "referencia_p99_ms": resumo([r["referencia_p99_ms"] for r in rodadas]),
        # One round's p99 is its second largest sample, which a single stall of the machine
        # decides; over all rounds it rests on several.
        "p99_agrupado_ms": percentil([x for r in rodadas for x in r["amostras_ms"]], 99),
        "referencia_p99_agrupado_ms": percentil(
            [x for r in rodadas for x in r["referencia_amostras_ms"]], 99),
        "acima_de_5ms": sum(x > 5 for r in rodadas for x in r["amostras_ms"]),
        "referencia_acima_de_5ms": sum(x > 5 for r in rodadas
                                       for x in r["referencia_amostras_ms"]),
        "rodadas": rodadas,
    }


def linhas(linha, p):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("Weight read overhead, median (latency − 200 ms)",
          f"{faixa(p['mediana_ms'], '{:.2f} ms')}; reference "
          f"{p['referencia_mediana_ms']['mediana']:.2f} ms", "≤ 2 ms",
          p["mediana_ms"]["mediana"] <= 2, "peso_mediana")
    # Its p99 swings with the machine as much as the reference's does: it is judged
    # against the reference taken in the same run, both over all the rounds' samples.
    referencia = p["referencia_p99_agrupado_ms"]
    amostras = len(p["rodadas"]) * p["pedidos_por_rodada"]
    linha("Weight read overhead, p99",
          f"{p['p99_agrupado_ms']:.2f} ms (rounds {p['p99_ms']['min']:.2f}–"
          f"{p['p99_ms']['max']:.2f} ms); reference {referencia:.2f} ms; above 5 ms: "
          f"{p['acima_de_5ms']} of {amostras}, reference {p['referencia_acima_de_5ms']}",
          "≤ reference + 2 ms", p["p99_agrupado_ms"] <= referencia + 2, "peso_p99")
