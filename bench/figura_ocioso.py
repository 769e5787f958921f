"""Idle CPU."""

import time

from comum import (
    faixa, FalhaBench, fios, ReceptorWebhook, resumo, tempo_cpu_ns, tempo_cpu_ticks_ns,
)


# How the figure is taken, as the report tells it.
COMO = [
    "Idle cost: CPU time of all the service's threads (/proc/PID/task/*/schedstat) over 60 s, "
    "in six 10 s windows; both cases run side by side, each with its own scale. In (b) the "
    "webhook is a local receiver answering 200.",
]


# The same figure for the server before the event loop.
ANTES = {
    "ocioso_a": "0.005 %",
    "ocioso_b": "0.076 %",
}


def medir(bancada):
    duracao = 12 if bancada.rapido else 60
    janelas = 6
    receptor = bancada.abrir(ReceptorWebhook())
    casos = {}
    casos["a"] = bancada.servico_com_balanca("ocioso-a")
    casos["b"] = bancada.servico_com_balanca(
        "ocioso-b",
        servico_extra={"MonitorarBalancaManual": "S",
                       "IntervaloLeituraPesoMonitoraManual": 300},
        webhook={"IdIntegracao": "BENCH", "URL": f"http://127.0.0.1:{receptor.porta}",
                 "Token": "bench", "EndpointEnvioPeso": "/peso",
                 "EndpointEnvioStatus": "/status"})
    # The manual monitor starts 3 s after the service and announces the weight first.
    limite = time.monotonic() + 15
    while not any(p.startswith("/peso") for p, _ in receptor.pedidos):
        if time.monotonic() > limite:
            raise FalhaBench("o monitor manual não anunciou o peso ao webhook")
        time.sleep(0.1)
    time.sleep(1.0)
    pedidos_balanca = {k: sim.requisicoes() for k, (_, sim) in casos.items()}
    inicio_fios = {k: fios(s.pid) for k, (s, _) in casos.items()}
    marcas = {k: [(time.perf_counter(), tempo_cpu_ns(s.pid), tempo_cpu_ticks_ns(s.pid))]
              for k, (s, _) in casos.items()}
    for _ in range(janelas):
        time.sleep(duracao / janelas)
        for k, (s, _) in casos.items():
            marcas[k].append((time.perf_counter(), tempo_cpu_ns(s.pid),
                              tempo_cpu_ticks_ns(s.pid)))
    resultado = {"duracao_s": duracao, "janelas": janelas}
    for k, (s, sim) in casos.items():
        m = marcas[k]
        por_janela = [100.0 * (b[1] - a[1]) / ((b[0] - a[0]) * 1e9) for a, b in zip(m, m[1:])]
        total = 100.0 * (m[-1][1] - m[0][1]) / ((m[-1][0] - m[0][0]) * 1e9)
        ticks = 100.0 * (m[-1][2] - m[0][2]) / ((m[-1][0] - m[0][0]) * 1e9)
        leituras = sim.requisicoes() - pedidos_balanca[k]
        estaveis = fios(s.pid) == inicio_fios[k]
        resultado[k] = {
            # A thread that ended takes its schedstat with it; the ticks keep it.
            "cpu_percentual": total if estaveis else ticks,
            "cpu_percentual_ticks": ticks,
            "janelas_percentual": resumo(por_janela),
            "fios_estaveis": estaveis,
            "pedidos_a_balanca": leituras,
        }
        print(f"  ({k}) CPU {total:.4f} % de um núcleo (ticks {ticks:.3f} %), "
              f"{leituras} leituras da balança em {duracao} s")
    resultado["webhook_pedidos"] = len(receptor.pedidos)
    bancada.fechar_tudo()
    return resultado


def linhas(linha, o):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("Idle CPU (a): scale connected, no monitoring",
          f"{o['a']['cpu_percentual']:.3f} % of a core; 10 s windows "
          f"{faixa(o['a']['janelas_percentual'], '{:.3f}')}", "≤ 0.1 %",
          o["a"]["cpu_percentual"] <= 0.1, "ocioso_a")
    linha("Idle CPU (b): manual monitor every 300 ms",
          f"{o['b']['cpu_percentual']:.3f} % of a core; 10 s windows "
          f"{faixa(o['b']['janelas_percentual'], '{:.3f}')}", "≤ 1 %",
          o["b"]["cpu_percentual"] <= 1, "ocioso_b")
