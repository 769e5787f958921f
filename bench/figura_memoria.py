"""Memory."""

import http.client
import threading
import time

from comum import faixa, fios, ler_peso, PASTA_BENCH, resumo, rss_kib, wrk


# How the figure is taken, as the report tells it.
COMO = [
    "Memory: VmRSS one second after the scale is connected, then after two halves of mixed "
    "requests (wrk -t2 -c64 with bench/mistura.lua: the read routes, the API document and "
    "its page, a 404, a 405, OPTIONS and a POST with a malformed body) plus sequential weight "
    "reads beside them. The growth over the second half alone tells a leak from the first "
    "connections' warm-up.",
]


# The same figure for the server before the event loop.
ANTES = {
    "rss_inicial": "8.98 MiB",
    "crescimento": "4.90 MiB",
}


class LeiturasDePeso:
    """Sequential weight reads in the background, joining the mixed requests."""

    def __init__(self, porta):
        self.porta = porta
        self.feitas = 0
        self.parar_evento = threading.Event()
        self.fio = threading.Thread(target=self._ler, daemon=True)
        self.fio.start()

    def _ler(self):
        conexao = http.client.HTTPConnection("127.0.0.1", self.porta, timeout=30)
        while not self.parar_evento.is_set():
            ler_peso(conexao)
            self.feitas += 1
        conexao.close()

    def parar(self):
        self.parar_evento.set()
        self.fio.join()
        return self.feitas


def medir(bancada):
    total = 20_000 if bancada.rapido else 100_000
    script = PASTA_BENCH / "mistura.lua"
    execucoes = []
    for rodada in range(bancada.rodadas):
        servico, _ = bancada.servico_com_balanca(f"memoria{rodada}")
        time.sleep(1.0)
        inicial = rss_kib(servico.pid)
        url = f"http://127.0.0.1:{servico.porta}"
        medidas = [inicial]
        feitos = 0
        for _ in range(2):
            pesos = LeiturasDePeso(servico.porta)
            marcas = bancada.pasta("marcas")
            medida = wrk(url, script=script, duracao="300s", marcas=marcas,
                         extra=["--", str(total // 2 // 2), str(marcas)])
            feitos += medida["pedidos"] + pesos.parar()
            medidas.append(rss_kib(servico.pid))
        execucoes.append({
            "rss_inicial_kib": inicial,
            "rss_metade_kib": medidas[1],
            "rss_final_kib": medidas[2],
            "crescimento_kib": medidas[2] - inicial,
            "crescimento_segunda_metade_kib": medidas[2] - medidas[1],
            "pedidos": feitos,
            "fios_final": len(fios(servico.pid)),
        })
        print(f"  rodada {rodada + 1}: RSS {inicial} KiB ao iniciar, {medidas[1]} KiB na "
              f"metade, {medidas[2]} KiB após {feitos} pedidos")
        bancada.fechar_tudo()
    return {
        "rss_inicial_mib": resumo([e["rss_inicial_kib"] / 1024 for e in execucoes]),
        "crescimento_mib": resumo([e["crescimento_kib"] / 1024 for e in execucoes]),
        "crescimento_segunda_metade_mib":
            resumo([e["crescimento_segunda_metade_kib"] / 1024 for e in execucoes]),
        "rodadas": execucoes,
    }


def linhas(linha, m):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("Memory: RSS after start", faixa(m["rss_inicial_mib"], "{:.2f} MiB"), "≤ 15 MiB",
          m["rss_inicial_mib"]["mediana"] <= 15, "rss_inicial")
    linha(f"Memory: RSS growth after {m['rodadas'][0]['pedidos']:,} mixed requests",
          f"{faixa(m['crescimento_mib'], '{:.2f} MiB')}; second half "
          f"{faixa(m['crescimento_segunda_metade_mib'], '{:.2f} MiB')}", "≤ 1 MiB",
          m["crescimento_mib"]["mediana"] <= 1, "crescimento")
