"""Responsiveness while weight requests wait on a silent scale."""

import http.client
import statistics
import threading
import time

from comum import faixa, FalhaBench, pedir, percentil, resumo


# How the figure is taken, as the report tells it.
COMO = [
    "Responsiveness: 500 sequential GET /test, 5 ms apart, on a persistent connection while "
    "16 GET /api/v1/peso, each on its own connection, wait on a scale told `silencio` (one "
    "that gives up after its attempts is replaced at once; all 16 are checked to be in "
    "flight at the end of each run). Without them: the same before the scale falls silent.",
]


# The same figure for the server before the event loop.
ANTES = {
    "responsividade": "4.05 ms",
}


def latencias_teste(conexao, quantidade, pausa=0.0):
    latencias = []
    for _ in range(quantidade):
        time.sleep(pausa)
        inicio = time.perf_counter()
        conexao.request("GET", "/test")
        resposta = conexao.getresponse()
        resposta.read()
        latencias.append((time.perf_counter() - inicio) * 1000.0)
        if resposta.status != 200:
            raise FalhaBench(f"GET /test respondeu {resposta.status}")
    return latencias


class PedidosDePeso:
    """GET /api/v1/peso kept in flight on `quantidade` connections at once: a request that
    ends (a silent scale gives up after its attempts) is followed at once by another."""

    def __init__(self, porta, quantidade):
        self.quantidade = quantidade
        self.iniciados = 0
        self.respostas = {}
        self.trava = threading.Lock()
        self.parar_evento = threading.Event()
        self.fios = [threading.Thread(target=self._pedir, args=(porta,), daemon=True)
                     for _ in range(quantidade)]
        for fio in self.fios:
            fio.start()

    def _pedir(self, porta):
        while not self.parar_evento.is_set():
            with self.trava:
                self.iniciados += 1
            try:
                status = pedir(porta, "GET", "/api/v1/peso", prazo=600)[0]
            except OSError as erro:
                status = type(erro).__name__
            with self.trava:
                self.respostas[status] = self.respostas.get(status, 0) + 1

    def em_voo(self):
        with self.trava:
            return self.iniciados - sum(self.respostas.values())

    def terminados(self):
        with self.trava:
            return sum(self.respostas.values())

    def parar(self, prazo):
        self.parar_evento.set()
        limite = time.monotonic() + prazo
        for fio in self.fios:
            fio.join(max(0.0, limite - time.monotonic()))

    def status(self):
        with self.trava:
            return {str(k): v for k, v in self.respostas.items()}


def medir(bancada):
    quantidade = 200 if bancada.rapido else 500
    servico, simulador = bancada.servico_com_balanca("responsividade")
    conexao = http.client.HTTPConnection("127.0.0.1", servico.porta, timeout=30)

    def medir():
        # Spread over a few seconds, so the measure spans the read attempts, their pauses
        # and the reconnection that the waiting requests go through.
        return latencias_teste(conexao, quantidade, pausa=0.005)

    medir()
    base = [percentil(medir(), 99) for _ in range(bancada.rodadas)]
    simulador.comando("silencio")
    pedidos_antes = simulador.requisicoes()
    espera = PedidosDePeso(servico.porta, 16)
    time.sleep(0.5)
    if espera.terminados():
        raise FalhaBench("pedidos de peso terminaram logo com a balança em silêncio")
    if simulador.requisicoes() <= pedidos_antes:
        raise FalhaBench("nenhum pedido de peso chegou à balança")
    sob_carga = []
    em_voo = []
    for _ in range(bancada.rodadas):
        latencias = medir()
        em_voo.append(espera.em_voo())
        sob_carga.append({"p99_ms": percentil(latencias, 99),
                          "mediana_ms": statistics.median(latencias),
                          "max_ms": max(latencias), "pesos_em_voo_no_fim": em_voo[-1]})
    conexao.close()
    print(f"  p99 sem carga {statistics.median(base):.3f} ms; com 16 pesos em espera "
          f"{statistics.median(s['p99_ms'] for s in sob_carga):.3f} ms "
          f"(em voo ao fim de cada rodada: {em_voo}; respostas: {espera.status()})")
    espera.parar_evento.set()
    simulador.comando("estavel")
    espera.parar(90)
    bancada.fechar_tudo()
    if min(em_voo) != 16:
        raise FalhaBench(f"só {min(em_voo)} dos 16 pedidos de peso estavam em voo")
    return {
        "pedidos_por_rodada": quantidade,
        "p99_ms": resumo([s["p99_ms"] for s in sob_carga]),
        "p99_sem_carga_ms": resumo(base),
        "rodadas": sob_carga,
        "respostas_de_peso": espera.status(),
    }


def linhas(linha, s):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("Responsiveness: p99 GET /test, 16 weight requests waiting",
          f"{faixa(s['p99_ms'], '{:.2f} ms')}; without them "
          f"{s['p99_sem_carga_ms']['mediana']:.2f} ms", "≤ 10 ms",
          s["p99_ms"]["mediana"] <= 10, "responsividade")
