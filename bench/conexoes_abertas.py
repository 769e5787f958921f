#!/usr/bin/env python3
"""20,000 connections opened at once against ServiceTarvex with its default cap of 10,000.

The service must stay up, its memory within 64 MiB, and a connection opened before the flood
must go on being answered GET /test (asked every half second, as a client that keeps its
connection does: the service closes a connection idle for 3 s). Runs alone (`python3 bench/conexoes_abertas.py`, after a
release build) or as the figure "conexoes" of bench.py. Only the standard library.
"""

import argparse
import json
import multiprocessing
import os
import resource
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent
CONEXOES = 20000
PROCESSOS = 4  # each opens its share: one process's open-files limit may not hold them all
LIMITE_MEMORIA_KIB = 64 * 1024
PEDIDO_TESTE = b"GET /test HTTP/1.1\r\nHost: x\r\n\r\n"


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    for linha in Path(f"/proc/{pid}/status").read_text().splitlines():
        if linha.startswith("VmRSS:"):
            return int(linha.split()[1])
    return 0


def perguntar(s, prazo=10.0):
    """GET /test on an open connection; True when it is answered 200."""
    s.settimeout(prazo)
    s.sendall(PEDIDO_TESTE)
    resposta = b""
    while b"servidor." not in resposta:
        bloco = s.recv(4096)
        if not bloco:
            break
        resposta += bloco
    return resposta.startswith(b"HTTP/1.1 200")


def abrir(porta, quantas, pronto, parar, fila):
    """Opens `quantas` connections without waiting for any, holds them until told to stop, and
    reports how many the service left open and how many it closed."""
    _, rigido = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(quantas + 64, rigido), rigido))
    soquetes, recusadas = [], 0
    for _ in range(quantas):
        s = socket.socket()
        s.setblocking(False)
        if s.connect_ex(("127.0.0.1", porta)) not in (0, 115):  # EINPROGRESS
            recusadas += 1
            s.close()
            continue
        soquetes.append(s)
    pronto.set()
    parar.wait(120)
    abertas = fechadas = 0
    for s in soquetes:
        try:
            dados = s.recv(1, socket.MSG_PEEK)
            fechadas += dados == b""
            abertas += dados != b""
        except BlockingIOError:
            abertas += 1
        except OSError:
            fechadas += 1
        s.close()
    fila.put({"abertas": abertas, "fechadas": fechadas, "recusadas": recusadas})


def medir(programas, pasta):
    pasta = Path(pasta)
    pasta.mkdir(parents=True, exist_ok=True)
    porta = porta_livre()
    (pasta / "config.ini").write_text(f"[Service]\nPorta={porta}\nAtivarLog=S\n")
    servico = subprocess.Popen([str(Path(programas) / "ServiceTarvex"), "--dir", str(pasta)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        limite = time.monotonic() + 10
        while True:
            try:
                sonda = socket.create_connection(("127.0.0.1", porta), timeout=2)
                break
            except OSError:
                if time.monotonic() > limite or servico.poll() is not None:
                    raise RuntimeError("o serviço não começou a escutar")
                time.sleep(0.05)
        if not perguntar(sonda):
            raise RuntimeError("GET /test não respondeu antes do teste")
        rss_ocioso = rss_kib(servico.pid)

        respostas = {"sim": 0, "nao": 0}
        sondando = threading.Event()

        def sondar():
            while not sondando.is_set():
                try:
                    respostas["sim" if perguntar(sonda) else "nao"] += 1
                except OSError:
                    respostas["nao"] += 1
                    return
                sondando.wait(0.5)

        sondador = threading.Thread(target=sondar)
        contexto = multiprocessing.get_context("fork")
        fila, parar = contexto.Queue(), contexto.Event()
        prontos, filhos = [], []
        inicio = time.monotonic()
        for _ in range(PROCESSOS):
            pronto = contexto.Event()
            filho = contexto.Process(target=abrir,
                                     args=(porta, CONEXOES // PROCESSOS, pronto, parar, fila))
            filho.start()
            prontos.append(pronto)
            filhos.append(filho)
        sondador.start()
        pico = rss_ocioso
        while not all(p.is_set() for p in prontos) and time.monotonic() - inicio < 120:
            pico = max(pico, rss_kib(servico.pid))
            time.sleep(0.05)
        abertura_s = time.monotonic() - inicio
        # The accepts and closes go on for a while after the last connect.
        fim = time.monotonic() + 5
        while time.monotonic() < fim:
            pico = max(pico, rss_kib(servico.pid))
            time.sleep(0.1)
        sondando.set()
        sondador.join()
        vivo = servico.poll() is None
        parar.set()
        contagens = [fila.get(timeout=120) for _ in filhos]
        for filho in filhos:
            filho.join(30)
        sonda.close()
        linhas_log = 0
        for arquivo in (pasta / "Logs").glob("*_Servico.log"):
            linhas_log += arquivo.read_text(errors="replace").count("(MaxConexoes)")
        resultado = {
            "conexoes": CONEXOES,
            "abertura_s": round(abertura_s, 2),
            "abertas_pelo_servico": sum(c["abertas"] for c in contagens),
            "fechadas_pelo_servico": sum(c["fechadas"] for c in contagens),
            "recusadas_pelo_sistema": sum(c["recusadas"] for c in contagens),
            "rss_ocioso_kib": rss_ocioso,
            "rss_pico_kib": pico,
            "dentro_de_64_mib": pico <= LIMITE_MEMORIA_KIB,
            "sondas_respondidas": respostas["sim"],
            "sondas_sem_resposta": respostas["nao"],
            "sonda_respondeu": respostas["sim"] > 0 and respostas["nao"] == 0,
            "servico_vivo": vivo,
            "linhas_de_log_do_limite": linhas_log,
        }
        return resultado
    finally:
        if servico.poll() is None:
            servico.send_signal(signal.SIGTERM)
            try:
                servico.wait(15)
            except subprocess.TimeoutExpired:
                servico.kill()


def main():
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--bin", default=str(RAIZ / "build" / "release" / "bin"))
    opcoes = argumentos.parse_args()
    with tempfile.TemporaryDirectory(prefix="tarvex-conexoes-") as pasta:
        resultado = medir(opcoes.bin, pasta)
    print(json.dumps(resultado, indent=2))
    atingida = (resultado["servico_vivo"] and resultado["sonda_respondeu"]
                and resultado["dentro_de_64_mib"])
    sys.exit(0 if atingida else 1)


if __name__ == "__main__":
    main()
