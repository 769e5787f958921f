"""The report: bench/results.md (the table and how each figure is taken) and bench/results.json."""

import datetime
import json
import os
import platform
import subprocess
from pathlib import Path

from comum import RAIZ


def maquina():
    modelo_cpu = ""
    for linha in Path("/proc/cpuinfo").read_text().splitlines():
        if linha.startswith("model name"):
            modelo_cpu = linha.split(":", 1)[1].strip()
            break
    commit = subprocess.run(["git", "-C", str(RAIZ), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    # Other developers share the working tree: the build may hold their uncommitted changes.
    alterados = subprocess.run(["git", "-C", str(RAIZ), "status", "--porcelain", "--", ".",
                                ":!bench"], capture_output=True, text=True).stdout.split("\n")
    return {
        "arquivos_nao_commitados": [a.strip() for a in alterados if a.strip()],
        "nucleos": os.cpu_count(),
        "cpu": modelo_cpu,
        "kernel": platform.release(),
        "carga_media_inicio": os.getloadavg(),
        "commit": commit,
        "data": datetime.datetime.now().isoformat(timespec="seconds"),
    }


def linhas_tabela(resultados, figuras):
    """The table's rows, figure by figure: (figure, value, goal, met, before)."""
    linhas = []
    for nome, figura in figuras.items():
        if not resultados.get(nome):
            continue

        def linha(texto, valor, meta, atingida, antes, figura=figura):
            linhas.append((texto, valor, meta, "yes" if atingida else "**no**",
                           figura.ANTES.get(antes, "")))

        figura.linhas(linha, resultados[nome])
    return linhas


def escrever_relatorio(resultados, figuras, destino_md, destino_json):
    m = resultados["maquina"]
    texto = [
        "# Benchmarks",
        "",
        f"Machine: {m['nucleos']} cores ({m['cpu']}), Linux {m['kernel']}, load average at the "
        f"start {m['carga_media_inicio'][0]:.2f}; commit {m['commit']}, {m['data']}. "
        f"Scale: SimuladorBalanca model {resultados['modelo']} over TCP on loopback.",
        "",
    ]
    if m["arquivos_nao_commitados"]:
        texto += ["The build held changes not yet committed in: " +
                  ", ".join(f"`{a.split(maxsplit=1)[-1]}`" for a in m["arquivos_nao_commitados"])
                  + ".", ""]
    texto += [
        f"Each value is the median of {resultados['rodadas']} runs, the spread (min–max) in "
        "brackets. Raw numbers: results.json. `make bench` rewrites both files.",
        "",
        "The last column is the same figure for the server before the event loop (cpp-httplib, "
        "a thread per connection; commit a883219).",
        "",
        "| Figure | Value | Goal | Met | Cores | Before |",
        "|---|---|---|---|---|---|",
    ]
    for figura, valor, meta, atingida, antes in linhas_tabela(resultados, figuras):
        texto.append(f"| {figura} | {valor} | {meta} | {atingida} | {m['nucleos']} | {antes} |")
    texto += ["", "How each figure is taken:", ""]
    texto += [f"- {t}" for modulo in figuras.values() for t in modulo.COMO]
    destino_md.write_text("\n".join(texto) + "\n")
    destino_json.write_text(json.dumps(resultados, indent=2, ensure_ascii=False) + "\n")
