"""Start to listening."""


from comum import config_servico, faixa, porta_livre, resumo, Servico


# How the figure is taken, as the report tells it.
COMO = [
    "Start to listening: from just before exec to the first answer of GET /test, polled "
    "every 0.5 ms; config.ini with the [Service] section only.",
]


# The same figure for the server before the event loop.
ANTES = {
    "partida": "9.1 ms",
}


def medir(bancada):
    vezes = 5 if bancada.rapido else 10
    pasta = bancada.pasta("partida")
    tempos = []
    for _ in range(vezes):
        servico = bancada.abrir(Servico(bancada.programas, pasta,
                                         {"Service": config_servico(porta_livre())}))
        tempos.append(servico.iniciar() * 1000.0)
        bancada.fechar_tudo()
    print("  " + ", ".join(f"{t:.1f}" for t in tempos) + " ms")
    return {"partida_ms": resumo(tempos)}


def linhas(linha, t):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    linha("Start to listening (exec → first GET /test answered)",
          faixa(t["partida_ms"], "{:.1f} ms"), "≤ 100 ms", t["partida_ms"]["mediana"] <= 100,
          "partida")
