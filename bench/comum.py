"""What every figure of the bench shares: the processes on loopback (the simulated scale, the
service, the webhook receiver, nginx), the numbers, /proc and wrk, and the bench itself."""

import http.client
import json
import os
import queue
import re
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent
PASTA_BENCH = RAIZ / "bench"
PASTA_SAIDA = PASTA_BENCH / "out"


CORPO_TESTE = "Texto fixo retornado pelo servidor."
CABECALHOS_CORS = [
    ("Access-Control-Allow-Origin", "*"),
    ("Access-Control-Allow-Credentials", "true"),
    ("Access-Control-Allow-Headers", "*"),
    ("Access-Control-Allow-Methods", "*"),
    ("Access-Control-Expose-Headers", "*"),
]


class FalhaBench(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Numbers


def percentil(valores, p):
    """Nearest-rank percentile: the smallest value with at least p % of the values at or below."""
    ordenados = sorted(valores)
    if not ordenados:
        return float("nan")
    posicao = max(1, -(-len(ordenados) * p // 100))
    return ordenados[int(posicao) - 1]


def resumo(valores):
    """Median of the runs and their spread."""
    return {
        "mediana": statistics.median(valores),
        "min": min(valores),
        "max": max(valores),
        "execucoes": list(valores),
    }


def faixa(r, formato):
    return f"{formato.format(r['mediana'])} ({formato.format(r['min'])}–{formato.format(r['max'])})"


# ---------------------------------------------------------------------------------------------
# Processes on loopback


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def parar_processo(processo, prazo=10.0):
    if processo.poll() is not None:
        return
    processo.send_signal(signal.SIGTERM)
    try:
        processo.wait(prazo)
    except subprocess.TimeoutExpired:
        processo.kill()
        processo.wait()


class Simulador:
    """SimuladorBalanca on a loopback TCP port, driven through its standard input."""

    def __init__(self, programas, modelo, peso="1,25"):
        self.processo = subprocess.Popen(
            [str(programas / "SimuladorBalanca"), "--modelo", str(modelo), "--tcp", "0",
             "--peso", peso.replace(",", ".")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            bufsize=1)
        self.linhas = queue.Queue()
        threading.Thread(target=self._ler, daemon=True).start()
        primeira = self._linha(5.0)
        if not primeira or not primeira.startswith("PORTA "):
            parar_processo(self.processo)
            raise FalhaBench(f"o simulador do modelo {modelo} não começou: {primeira!r}")
        self.porta = primeira.split(" ", 1)[1]

    def _ler(self):
        for linha in self.processo.stdout:
            self.linhas.put(linha.rstrip("\n"))
        self.linhas.put(None)

    def _linha(self, prazo):
        try:
            return self.linhas.get(timeout=prazo)
        except queue.Empty:
            return None

    def comando(self, texto):
        self.processo.stdin.write(texto + "\n")
        self.processo.stdin.flush()
        resposta = self._linha(5.0)
        if not resposta or not resposta.startswith("OK"):
            raise FalhaBench(f"o simulador recusou {texto!r}: {resposta!r}")
        return resposta

    def requisicoes(self):
        return int(self.comando("contagem").split()[3])

    def parar(self):
        if self.processo.poll() is None:
            try:
                self.processo.stdin.write("sair\n")
                self.processo.stdin.flush()
            except OSError:
                pass
        parar_processo(self.processo, 5.0)


def ini(secoes):
    texto = ""
    for secao, chaves in secoes.items():
        texto += f"[{secao}]\n" + "".join(f"{k}={v}\n" for k, v in chaves.items()) + "\n"
    return texto


def config_servico(porta_api, **extra):
    chaves = {
        "Porta": porta_api,
        "AtivarLog": "S",
        "MonitorarBalancaManual": "N",
        "IntervaloLeituraPesoMonitoraManual": 500,
        "IntervaloPosEnvioPesoAPI": 1500,
        "IntervaloVerificaBalanca": 5000,
        "PeriodoArmazenamentoLog": 15,
    }
    chaves.update(extra)
    return chaves


def config_balanca(modelo, porta):
    return {
        "IdBalanca": "BENCH",
        "Modelo": modelo,
        "Porta": porta,
        "BaudRate": 9600,
        "DataBits": 8,
        "AtivarLogTxt": "S",
        "TimeOutLePeso": 1000,
    }


class Servico:
    """ServiceTarvex on a folder of its own whose config.ini the caller writes."""

    def __init__(self, programas, pasta, secoes):
        self.programas = programas
        self.pasta = Path(pasta)
        self.pasta.mkdir(parents=True, exist_ok=True)
        (self.pasta / "config.ini").write_text(ini(secoes))
        self.porta = int(secoes["Service"]["Porta"])
        self.processo = None

    def iniciar(self):
        self.inicio = time.perf_counter()
        self.processo = subprocess.Popen(
            [str(self.programas / "ServiceTarvex"), "--dir", str(self.pasta)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pronto = esperar_teste(self.porta, self.processo)
        return self.pronto - self.inicio

    @property
    def pid(self):
        return self.processo.pid

    def esperar_balanca(self, prazo=15.0):
        limite = time.monotonic() + prazo
        while time.monotonic() < limite:
            status, corpo = pedir(self.porta, "GET", "/api/v1/balanca")
            if status == 200 and json.loads(corpo).get("Status") == "Conectado":
                return
            time.sleep(0.1)
        raise FalhaBench("a balança não ficou Conectado")

    def parar(self, prazo=15.0):
        if self.processo:
            parar_processo(self.processo, prazo)


def esperar_teste(porta, processo, prazo=10.0):
    """Polls GET /test until it is answered; returns the moment of the first answer."""
    limite = time.perf_counter() + prazo
    pedido = b"GET /test HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
    while time.perf_counter() < limite:
        if processo.poll() is not None:
            raise FalhaBench(f"o serviço terminou ao iniciar (código {processo.returncode})")
        try:
            with socket.create_connection(("127.0.0.1", porta), timeout=2) as s:
                s.sendall(pedido)
                if s.recv(64).startswith(b"HTTP/1.1 200"):
                    return time.perf_counter()
        except OSError:
            pass
        time.sleep(0.0005)
    raise FalhaBench("o serviço não respondeu GET /test")


def pedir(porta, metodo, caminho, corpo=None, prazo=30.0):
    conexao = http.client.HTTPConnection("127.0.0.1", porta, timeout=prazo)
    try:
        conexao.request(metodo, caminho, body=corpo)
        resposta = conexao.getresponse()
        return resposta.status, resposta.read().decode("utf-8", "replace")
    finally:
        conexao.close()


class ReceptorWebhook:
    """The webhook endpoint: answers 200 to everything and counts what it got."""

    def __init__(self):
        receptor = self
        self.pedidos = []

        class Tratador(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                tamanho = int(self.headers.get("Content-Length") or 0)
                corpo = self.rfile.read(tamanho)
                receptor.pedidos.append((self.path, corpo))
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"{}")

            do_GET = do_POST

            def log_message(self, *args):
                pass

        self.servidor = ThreadingHTTPServer(("127.0.0.1", 0), Tratador)
        self.servidor.daemon_threads = True
        self.porta = self.servidor.server_address[1]
        threading.Thread(target=self.servidor.serve_forever, daemon=True).start()

    def parar(self):
        self.servidor.shutdown()
        self.servidor.server_close()


class Nginx:
    """nginx on its own prefix and port, serving static files with the bodies of the routes."""

    def __init__(self, pasta, arquivos):
        self.pasta = Path(pasta)
        html = self.pasta / "html"
        html.mkdir(parents=True, exist_ok=True)
        (self.pasta / "logs").mkdir(exist_ok=True)
        self.porta = porta_livre()
        locais = ""
        for caminho, (corpo, tipo) in arquivos.items():
            destino = html / caminho.lstrip("/")
            destino.parent.mkdir(parents=True, exist_ok=True)
            destino.write_bytes(corpo)
            locais += f"    location = {caminho} {{ default_type {tipo}; }}\n"
        cors = "".join(f"    add_header {n} \"{v}\";\n" for n, v in CABECALHOS_CORS)
        # Run as root, nginx hands its workers to nobody, who may not read this folder; they
        # stay with the bench's own user instead.
        usuario = "user root;\n" if os.geteuid() == 0 else ""
        (self.pasta / "nginx.conf").write_text(
            usuario +
            "worker_processes auto;\n"
            "daemon off;\n"
            f"pid {self.pasta}/nginx.pid;\n"
            f"error_log {self.pasta}/logs/error.log warn;\n"
            "events { worker_connections 1024; }\n"
            "http {\n"
            "  access_log off;\n"
            f"  client_body_temp_path {self.pasta}/tmp_body;\n"
            f"  proxy_temp_path {self.pasta}/tmp_proxy;\n"
            f"  fastcgi_temp_path {self.pasta}/tmp_fastcgi;\n"
            f"  uwsgi_temp_path {self.pasta}/tmp_uwsgi;\n"
            f"  scgi_temp_path {self.pasta}/tmp_scgi;\n"
            "  server {\n"
            f"    listen 127.0.0.1:{self.porta};\n"
            f"    root {html};\n"
            f"{cors}{locais}"
            "  }\n"
            "}\n")
        self.processo = subprocess.Popen(
            [binario_nginx(), "-p", str(self.pasta), "-e", f"{self.pasta}/logs/error.log",
             "-c", str(self.pasta / "nginx.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        esperar_teste(self.porta, self.processo)

    def parar(self):
        parar_processo(self.processo)


def binario_nginx():
    return shutil.which("nginx") or "/usr/sbin/nginx"


# ---------------------------------------------------------------------------------------------
# /proc


def tempo_cpu_ns(pid):
    """CPU time of every thread of the process, in nanoseconds (schedstat's first field)."""
    total = 0
    for tarefa in Path(f"/proc/{pid}/task").iterdir():
        try:
            total += int((tarefa / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def tempo_cpu_ticks_ns(pid):
    """utime + stime of the whole process, dead threads included; clock-tick resolution."""
    campos = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    ticks = int(campos[11]) + int(campos[12])
    return ticks * 1_000_000_000 // os.sysconf("SC_CLK_TCK")


def fios(pid):
    return sorted(p.name for p in Path(f"/proc/{pid}/task").iterdir())


def rss_kib(pid):
    for linha in Path(f"/proc/{pid}/status").read_text().splitlines():
        if linha.startswith("VmRSS:"):
            return int(linha.split()[1])
    raise FalhaBench("VmRSS ausente")


# ---------------------------------------------------------------------------------------------
# wrk


def wrk(url, conexoes=64, fios_wrk=2, duracao="10s", script=None, extra=(), marcas=None):
    """Runs wrk and reads its report. With `marcas` (a folder), the script leaves one mark per
    thread there when it is done, and wrk is interrupted then instead of at its duration."""
    comando = ["wrk", f"-t{fios_wrk}", f"-c{conexoes}", f"-d{duracao}", "--latency"]
    if script:
        comando += ["-s", str(script)]
    comando += [url, *extra]
    processo = subprocess.Popen(comando, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
    if marcas:
        while processo.poll() is None and len(list(Path(marcas).iterdir())) < fios_wrk:
            time.sleep(0.05)
        if processo.poll() is None:
            processo.send_signal(signal.SIGINT)
    try:
        texto, erros_wrk = processo.communicate(timeout=600)
    except subprocess.TimeoutExpired:
        processo.kill()
        raise FalhaBench("wrk não terminou")
    if processo.returncode != 0:
        raise FalhaBench(f"wrk falhou: {erros_wrk.strip()}")
    achado = re.search(r"Requests/sec:\s+([\d.]+)", texto)
    total = re.search(r"(\d+) requests in", texto)
    erros = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)",
                      texto)
    nao2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", texto)
    return {
        "pedidos_por_segundo": float(achado.group(1)) if achado else 0.0,
        "pedidos": int(total.group(1)) if total else 0,
        "erros_socket": [int(x) for x in erros.groups()] if erros else [0, 0, 0, 0],
        "respostas_nao_2xx": int(nao2xx.group(1)) if nao2xx else 0,
        "saida": texto,
    }


# ---------------------------------------------------------------------------------------------
# What every figure runs on


class Bancada:
    def __init__(self, programas, modelo, rodadas, rapido):
        self.programas = programas
        self.modelo = modelo
        self.rodadas = rodadas
        self.rapido = rapido
        self.abertos = []

    def pasta(self, nome):
        return Path(tempfile.mkdtemp(prefix=nome + "-", dir=PASTA_SAIDA))

    def abrir(self, objeto):
        self.abertos.append(objeto)
        return objeto

    def fechar_tudo(self):
        while self.abertos:
            objeto = self.abertos.pop()
            try:
                objeto.parar()
            except Exception as erro:  # noqa: BLE001 - the bench goes on closing the rest
                print(f"  aviso: ao parar {type(objeto).__name__}: {erro}", file=sys.stderr)

    def servico_com_balanca(self, nome, peso="1,25", servico_extra=None, webhook=None):
        simulador = self.abrir(Simulador(self.programas, self.modelo, peso))
        secoes = {
            "Service": config_servico(porta_livre(), **(servico_extra or {})),
            "Balanca": config_balanca(self.modelo, simulador.porta),
        }
        if webhook:
            secoes["Webhook"] = webhook
        servico = self.abrir(Servico(self.programas, self.pasta(nome), secoes))
        servico.iniciar()
        servico.esperar_balanca()
        return servico, simulador


def elevar_limite_de_arquivos(quantos):
    macio, rigido = resource.getrlimit(resource.RLIMIT_NOFILE)
    if macio < quantos:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(quantos, rigido), rigido))


def sondar_teste(porta, prazo):
    """One GET /test on a new connection: its latency in ms, None when it was not answered."""
    inicio = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", porta), timeout=prazo) as s:
            s.settimeout(max(0.001, prazo - (time.perf_counter() - inicio)))
            s.sendall(b"GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            resposta = b""
            while True:
                bloco = s.recv(4096)
                if not bloco:
                    break
                resposta += bloco
    except OSError:
        return None
    if not resposta.startswith(b"HTTP/1.1 200") or not resposta.endswith(CORPO_TESTE.encode()):
        return None
    return (time.perf_counter() - inicio) * 1000.0


def ler_peso(conexao):
    conexao.request("GET", "/api/v1/peso")
    resposta = conexao.getresponse()
    return resposta.status, resposta.read()
