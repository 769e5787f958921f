"""The console: its first load, and "Ler peso" through it against GET /api/v1/peso."""

import json
import subprocess

from comum import RAIZ, FalhaBench, faixa, resumo


# How the figure is taken, as the report tells it.
COMO = [
    "Console: bench/console.mjs in headless chromium on loopback. First load: a fresh browser "
    "context per load (no cache), the bytes of every response of the load (CDP "
    "encodedDataLength, the live stream's open response aside) and the time from navigation "
    "to the fields filled with config.ini's values (the page's \"tarvex:pronto\" mark); median "
    "of 10 loads (5 with --rapido). \"Ler peso\": from the click to its answer on the page, "
    "against a fetch of GET /api/v1/peso from the same page, 20 of each in turn (10 with "
    "--rapido), on the simulated scale; the difference of the medians.",
]


# No figure before: the page is new.
ANTES = {}


def medir(bancada):
    cargas, leituras = (5, 10) if bancada.rapido else (10, 20)
    servico, _ = bancada.servico_com_balanca("console")
    saida = subprocess.run(
        ["node", str(RAIZ / "bench" / "console.mjs"), f"http://127.0.0.1:{servico.porta}",
         str(cargas), str(leituras)],
        capture_output=True, text=True, timeout=600, check=False)
    bancada.fechar_tudo()
    if saida.returncode != 0:
        raise FalhaBench(f"bench/console.mjs: {saida.stderr.strip()}")
    dados = json.loads(saida.stdout.strip().splitlines()[-1])
    kb = [b / 1024.0 for b in dados["bytes"]]
    peso, console = resumo(dados["peso"]), resumo(dados["console"])
    print(f"  carga {faixa(resumo(kb), '{:.1f}')} KB, campos em "
          f"{faixa(resumo(dados['prontos']), '{:.0f}')} ms; Ler peso "
          f"{console['mediana']:.1f} ms, GET /api/v1/peso {peso['mediana']:.1f} ms")
    return {"carga_kb": resumo(kb), "pronto_ms": resumo(dados["prontos"]),
            "ler_peso_ms": console, "get_peso_ms": peso,
            "acrescimo_ms": console["mediana"] - peso["mediana"]}


def linhas(linha, r):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("Console: first load of /console over the wire", f"{faixa(r['carga_kb'], '{:.1f}')} KB",
          "≤ 100 KB", r["carga_kb"]["mediana"] <= 100, None)
    linha("Console: navigation → fields filled (headless Chromium)",
          f"{faixa(r['pronto_ms'], '{:.0f}')} ms", "≤ 500 ms", r["pronto_ms"]["mediana"] <= 500,
          None)
    linha("Console: \"Ler peso\" beyond GET /api/v1/peso (medians)",
          f"{r['acrescimo_ms']:+.1f} ms ({r['ler_peso_ms']['mediana']:.1f} vs "
          f"{r['get_peso_ms']['mediana']:.1f} ms)", "≤ 5 ms", r["acrescimo_ms"] <= 5, None)
