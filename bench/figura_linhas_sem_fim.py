"""Lines that never end."""

import multiprocessing
import socket
import threading
import time

from comum import rss_kib, sondar_teste


# How the figure is taken, as the report tells it.
COMO = [
    "Endless lines: 64 connections (threads of another process) each send the start of a "
    "request and then one line without end as fast as the service takes it, reconnecting when "
    "it closes them: a chunk-size line of a chunked POST, or a header line. RSS sampled every "
    "100 ms for 20 s; the figure is its peak above the idle RSS, and GET /test must still be "
    "answered after.",
]


# The same figure for the server before the event loop.
ANTES = {
    "tamanho_de_pedaco": "+300 MiB in 5 s from one connection, without bound",
    "cabecalho": "refused at 32 KiB",
}


def encher_linhas(porta, quantas, inicio, enchimento, parar, fila):
    """`quantas` threads, each with a connection that sends `inicio` and then `enchimento` for
    ever, reconnecting when the service closes it. Runs in a process of its own."""
    bloco = enchimento * 65536
    enviados = [0] * quantas

    def encher(n):
        while not parar.is_set():
            try:
                with socket.create_connection(("127.0.0.1", porta), timeout=2) as s:
                    s.sendall(inicio)
                    while not parar.is_set():
                        s.sendall(bloco)
                        enviados[n] += len(bloco)
            except OSError:
                time.sleep(0.01)

    fios_ataque = [threading.Thread(target=encher, args=(n,), daemon=True) for n in range(quantas)]
    for f in fios_ataque:
        f.start()
    parar.wait()
    for f in fios_ataque:
        f.join(5)
    fila.put(sum(enviados))


def medir(bancada):
    """64 connections each send a line that never ends, as fast as the service takes it
    (reconnecting when it closes them), while the service's RSS is sampled every 100 ms."""
    duracao = 5 if bancada.rapido else 20
    casos = {
        "tamanho_de_pedaco": (b"POST /api/v1/webhook HTTP/1.1\r\nHost: x\r\n"
                              b"Content-Type: application/json\r\n"
                              b"Transfer-Encoding: chunked\r\n\r\n", b"1"),
        "cabecalho": (b"GET /test HTTP/1.1\r\nHost: x\r\nX-Sem-Fim: ", b"a"),
    }
    resultado = {"duracao_s": duracao, "conexoes": 64}
    for caso, (inicio, enchimento) in casos.items():
        servico, _ = bancada.servico_com_balanca(f"linhas-{caso}")
        time.sleep(1.0)
        ocioso = rss_kib(servico.pid)
        contexto = multiprocessing.get_context("fork")
        fila = contexto.Queue()
        parar = contexto.Event()
        ataque = contexto.Process(target=encher_linhas,
                                  args=(servico.porta, 64, inicio, enchimento, parar, fila),
                                  daemon=True)
        ataque.start()
        pico = ocioso
        fim = time.monotonic() + duracao
        while time.monotonic() < fim:
            pico = max(pico, rss_kib(servico.pid))
            time.sleep(0.1)
        parar.set()
        enviados = fila.get(timeout=30)
        ataque.join(10)
        responde = sondar_teste(servico.porta, 3.0) is not None
        bancada.fechar_tudo()
        resultado[caso] = {"rss_ocioso_kib": ocioso, "rss_pico_kib": pico,
                           "crescimento_mib": (pico - ocioso) / 1024,
                           "mib_enviados": enviados / 2**20, "responde_depois": responde}
        print(f"  {caso}: RSS ocioso {ocioso} KiB, pico {pico} KiB "
              f"(+{(pico - ocioso) / 1024:.2f} MiB) com {enviados / 2**20:.0f} MiB enviados; "
              f"responde depois: {responde}")
    return resultado


def linhas(linha, e):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    for caso, nome in [("tamanho_de_pedaco", "an endless chunk-size line"),
                       ("cabecalho", "an endless header line")]:
        c = e[caso]
        linha(f"Memory: RSS above idle, {e['conexoes']} connections each sending {nome}",
              f"{c['crescimento_mib']:.2f} MiB ({c['mib_enviados']:.0f} MiB sent in "
              f"{e['duracao_s']} s)", "≤ 16 MiB",
              c["crescimento_mib"] <= 16 and c["responde_depois"], caso)
