"""The live weight stream's figures: the latency of a load to an SSE subscriber against the
webhook path in the same run, the fan-out to 500 subscribers (with one that never reads), and
the CPU with no subscriber and with one.

The figure "eventos" of bench.py; the shared helpers are comum.py's.
"""

import selectors
import socket
import statistics
import time

import comum

# The setting of fast reads; written into config.ini, harmless where the service does not know it.
LEITURA_RAPIDA = ("Balanca", "LeituraRapida", "S")


class AssinanteSse:
    """One raw subscriber of /api/v1/peso/eventos on a non-blocking socket."""

    def __init__(self, porta, ler=True):
        self.socket = socket.socket()
        if not ler:
            # The smallest window: the service's writes to it stop almost at once.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
        self.socket.connect(("127.0.0.1", porta))
        self.socket.sendall(b"GET /api/v1/peso/eventos HTTP/1.1\r\nHost: x\r\n\r\n")
        self.socket.setblocking(False)
        self.recebido = b""

    def ler(self):
        try:
            bloco = self.socket.recv(65536)
        except BlockingIOError:
            return True
        self.recebido += bloco
        return bool(bloco)

    def fechar(self):
        self.socket.close()


def aguardar(assinantes, texto, prazo=30.0):
    """Reads every subscriber until each has `texto`; the moment each got it."""
    seletor = selectors.DefaultSelector()
    pendentes = {}
    for a in assinantes:
        if texto in a.recebido:
            continue
        seletor.register(a.socket, selectors.EVENT_READ, a)
        pendentes[a] = None
    momentos = {a: time.perf_counter() for a in assinantes if a not in pendentes}
    limite = time.perf_counter() + prazo
    while pendentes and time.perf_counter() < limite:
        for chave, _ in seletor.select(timeout=0.5):
            a = chave.data
            a.ler()
            if texto in a.recebido and a in pendentes:
                momentos[a] = time.perf_counter()
                del pendentes[a]
                seletor.unregister(a.socket)
    seletor.close()
    if pendentes:
        raise RuntimeError(f"{len(pendentes)} assinantes não receberam {texto!r}")
    return momentos


def servico(bancada, b, nome, simulador, servico_extra=None, webhook=None, balanca_extra=None):
    secoes = {"Service": b.config_servico(b.porta_livre(), **(servico_extra or {})),
              "Balanca": b.config_balanca(bancada.modelo, simulador.porta)}
    secoes["Balanca"]["AtivarLogTxt"] = "N"
    secoes["Balanca"].update(balanca_extra or {})
    if webhook:
        secoes["Webhook"] = webhook
    s = bancada.abrir(b.Servico(bancada.programas, bancada.pasta(nome), secoes))
    s.iniciar()
    s.esperar_balanca()
    return s


def dado_peso(kg):
    return ('data: {"peso":' + (f"{kg:g}") + ",").encode()


def latencia(bancada, b, amostras):
    """A load placed on the scale, to the SSE event and to the webhook's notification."""
    secao, chave, valor = LEITURA_RAPIDA
    sim_sse = bancada.abrir(b.Simulador(bancada.programas, bancada.modelo, "0"))
    s_sse = servico(bancada, b, "eventos-sse", sim_sse, balanca_extra={chave: valor})
    receptor = bancada.abrir(b.ReceptorWebhook())
    sim_wh = bancada.abrir(b.Simulador(bancada.programas, bancada.modelo, "0"))
    servico(bancada, b, "eventos-webhook", sim_wh,
            servico_extra={"MonitorarBalancaManual": "S"},
            # Every new weight is notified; the occupation policy would wait for a zero that the
            # Toledo's frames never confirm.
            balanca_extra={chave: valor, "CompararPesoAnterior": "S"},
            webhook={"IdIntegracao": "BENCH", "URL": f"http://127.0.0.1:{receptor.porta}",
                     "EndpointEnvioPeso": "/peso", "EndpointEnvioStatus": "/status"})
    assinante = AssinanteSse(s_sse.porta)
    aguardar([assinante], dado_peso(0))
    # The manual monitor starts 3 s after the service.
    time.sleep(4.0)
    sse, webhook = [], []
    for i in range(amostras):
        kg = 2 + i * 0.25
        texto = f"{kg:.2f}".replace(".", ",")
        # Side by side: both scales get the load at the same moment.
        vistos = len(receptor.pedidos)
        inicio = time.perf_counter()
        sim_sse.comando(f"peso {texto}")
        sim_wh.comando(f"peso {texto}")
        sse.append((aguardar([assinante], dado_peso(kg))[assinante] - inicio) * 1000)
        limite = time.monotonic() + 30
        esperado = f'"peso":{kg:g},'.encode()
        while not any(esperado in corpo for _, corpo in receptor.pedidos[vistos:]):
            if time.monotonic() > limite:
                raise b.FalhaBench(f"o webhook não recebeu a carga: {receptor.pedidos[-3:]}")
            time.sleep(0.005)
        webhook.append((time.perf_counter() - inicio) * 1000)
        # Empty again before the next load.
        sim_sse.comando("peso 0")
        sim_wh.comando("peso 0")
        aguardar([assinante], dado_peso(0))
        time.sleep(2.0)
        print(f"  carga {i + 1}: SSE {sse[-1]:.0f} ms, webhook {webhook[-1]:.0f} ms")
    assinante.fechar()
    bancada.fechar_tudo()
    return {"sse_ms": b.resumo(sse), "webhook_ms": b.resumo(webhook), "amostras": amostras}


# As many subscribers as the service takes: 500 would be refused beyond its limit of 256.
ASSINANTES = 255


def difusao(bancada, b, mudancas):
    """A full hub: the time from the first to the last subscriber getting each event (the hub's
    fan-out), their memory, and the same with one more subscriber that never reads."""
    b.elevar_limite_de_arquivos(2048)
    simulador = bancada.abrir(b.Simulador(bancada.programas, bancada.modelo, "1"))
    s = servico(bancada, b, "eventos-500", simulador)
    rss_antes = b.rss_kib(s.pid)
    assinantes = [AssinanteSse(s.porta) for _ in range(ASSINANTES)]
    aguardar(assinantes, dado_peso(1))
    rss_depois = b.rss_kib(s.pid)
    resultado = {"rss_crescimento_mib": (rss_depois - rss_antes) / 1024,
                 "assinantes": ASSINANTES}

    def rodada(kg_inicial):
        espalhamentos = []
        for i in range(mudancas):
            kg = kg_inicial + i * 0.5
            simulador.comando("peso " + f"{kg:.1f}".replace(".", ","))
            momentos = aguardar(assinantes, dado_peso(kg)).values()
            espalhamentos.append((max(momentos) - min(momentos)) * 1000)
        return espalhamentos

    sem = rodada(2)
    parado = AssinanteSse(s.porta, ler=False)
    com = rodada(100)
    parado.fechar()
    resultado["espalhamento_ms"] = {"p99": b.percentil(sem, 99),
                                    "mediana": statistics.median(sem)}
    resultado["espalhamento_com_parado_ms"] = {"p99": b.percentil(com, 99),
                                               "mediana": statistics.median(com)}
    print(f"  {ASSINANTES} assinantes: primeiro→último p99 {resultado['espalhamento_ms']['p99']:.1f} ms "
          f"(com um que não lê: {resultado['espalhamento_com_parado_ms']['p99']:.1f} ms), "
          f"RSS +{resultado['rss_crescimento_mib']:.2f} MiB")
    for a in assinantes:
        a.fechar()
    bancada.fechar_tudo()
    return resultado


def cpu(bancada, b, duracao):
    """CPU with no subscriber, then with one, on a TCP scale at the default pause."""
    simulador = bancada.abrir(b.Simulador(bancada.programas, bancada.modelo, "1"))
    s = servico(bancada, b, "eventos-cpu", simulador)

    def medir():
        inicio, cpu_inicio = time.perf_counter(), b.tempo_cpu_ns(s.pid)
        pedidos = simulador.requisicoes()
        time.sleep(duracao)
        fim, cpu_fim = time.perf_counter(), b.tempo_cpu_ns(s.pid)
        return 100.0 * (cpu_fim - cpu_inicio) / ((fim - inicio) * 1e9), \
            simulador.requisicoes() - pedidos

    time.sleep(1.0)
    sem, leituras_sem = medir()
    assinante = AssinanteSse(s.porta)
    aguardar([assinante], dado_peso(1))
    com, leituras_com = medir()
    assinante.fechar()
    print(f"  CPU sem assinante {sem:.3f} % ({leituras_sem} leituras), com um {com:.3f} % "
          f"({leituras_com} leituras) em {duracao} s")
    bancada.fechar_tudo()
    return {"sem_assinante_percentual": sem, "com_assinante_percentual": com,
            "leituras_sem": leituras_sem, "leituras_com": leituras_com, "duracao_s": duracao}


# How the figure is taken, as the report tells it.
COMO = [
    "Live stream: a load placed on a simulated Toledo until the event reaches an SSE subscriber "
    "(LeituraRapida=S), beside the same load reaching the webhook through the manual monitor; "
    "the fan-out to a full hub (255 subscribers and one that never reads) from the first to the "
    "last subscriber's event, and the RSS they cost; the CPU with no subscriber and with one.",
]


# No earlier value: the stream is new.
ANTES = {}


def medir(bancada, b=comum):
    return {
        "latencia": latencia(bancada, b, 3 if bancada.rapido else 10),
        "difusao": difusao(bancada, b, 10 if bancada.rapido else 40),
        "cpu": cpu(bancada, b, 6 if bancada.rapido else 30),
    }


def linhas(linha, e):
    """The table's rows of this figure."""
    lat = e["latencia"]
    linha("Load → SSE event (LeituraRapida=S), median",
          f"{lat['sse_ms']['mediana']:.0f} ms ({lat['sse_ms']['min']:.0f}–"
          f"{lat['sse_ms']['max']:.0f}); webhook path {lat['webhook_ms']['mediana']:.0f} ms",
          "≤ 150 ms", lat["sse_ms"]["mediana"] <= 150, "")
    d = e["difusao"]
    linha(f"{d['assinantes']} SSE subscribers (+1 with the one that never reads, the limit): "
          "first → last subscriber, p99",
          f"{d['espalhamento_ms']['p99']:.1f} ms; with one that never reads "
          f"{d['espalhamento_com_parado_ms']['p99']:.1f} ms", "≤ 50 ms",
          d["espalhamento_ms"]["p99"] <= 50 and d["espalhamento_com_parado_ms"]["p99"] <= 50, "")
    linha(f"{d['assinantes']} SSE subscribers: RSS growth", f"{d['rss_crescimento_mib']:.2f} MiB", "≤ 16 MiB",
          d["rss_crescimento_mib"] <= 16, "")
    c = e["cpu"]
    linha("CPU with one SSE subscriber (TCP scale, 100 ms pause)",
          f"{c['com_assinante_percentual']:.2f} % of a core; none: "
          f"{c['sem_assinante_percentual']:.3f} % ({c['leituras_sem']} reads)", "≤ 2 %",
          c["com_assinante_percentual"] <= 2 and c["leituras_sem"] == 0, "")
