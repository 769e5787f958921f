"""Throughput against nginx."""

import http.client

from comum import CORPO_TESTE, faixa, FalhaBench, Nginx, pedir, resumo, wrk


# How the figure is taken, as the report tells it.
COMO = [
    "Throughput: wrk -t2 -c64 -d10s against the service and against nginx (its own prefix, "
    "access log off, worker_processes auto) serving static files with the same bodies, "
    "content types and CORS headers; both sides in the same run, the order alternating, at "
    "least five rounds.",
]


# The same figure for the server before the event loop.
ANTES = {
    "/test": "0.56",
    "/api/v1/service": "0.67",
}


def medir(bancada):
    servico, _ = bancada.servico_com_balanca("vazao")
    rotas = ["/test", "/api/v1/service"]
    corpos = {}
    for rota in rotas:
        conexao = http.client.HTTPConnection("127.0.0.1", servico.porta, timeout=10)
        conexao.request("GET", rota)
        resposta = conexao.getresponse()
        corpos[rota] = (resposta.read(), resposta.getheader("Content-Type"))
        conexao.close()
    if corpos["/test"][0].decode() != CORPO_TESTE:
        raise FalhaBench("GET /test mudou de corpo")
    nginx = bancada.abrir(Nginx(bancada.pasta("nginx"), corpos))
    for rota in rotas:
        status, corpo = pedir(nginx.porta, "GET", rota)
        if status != 200 or corpo.encode() != corpos[rota][0]:
            raise FalhaBench(f"o nginx não serve {rota} como o serviço")
    duracao = "3s" if bancada.rapido else "10s"
    resultado = {}
    rodadas = max(5, bancada.rodadas)
    for rota in rotas:
        execucoes = []
        for rodada in range(rodadas):
            # Alternating who goes first spreads the drift of a noisy machine over both.
            ordem = [("servico", servico.porta), ("nginx", nginx.porta)]
            if rodada % 2:
                ordem.reverse()
            medidas = {}
            for lado, porta in ordem:
                medidas[lado] = wrk(f"http://127.0.0.1:{porta}{rota}", duracao=duracao)
            for lado, medida in medidas.items():
                if medida["respostas_nao_2xx"] or any(medida["erros_socket"]):
                    print(f"  aviso: {lado} {rota}: {medida['respostas_nao_2xx']} não-2xx, "
                          f"erros {medida['erros_socket']}")
            razao = (medidas["servico"]["pedidos_por_segundo"] /
                     medidas["nginx"]["pedidos_por_segundo"])
            execucoes.append({
                "servico_rps": medidas["servico"]["pedidos_por_segundo"],
                "nginx_rps": medidas["nginx"]["pedidos_por_segundo"],
                "razao": razao,
                "servico_erros": [medidas["servico"]["respostas_nao_2xx"],
                                  *medidas["servico"]["erros_socket"]],
                "nginx_erros": [medidas["nginx"]["respostas_nao_2xx"],
                                *medidas["nginx"]["erros_socket"]],
            })
            print(f"  {rota} rodada {rodada + 1}: serviço "
                  f"{execucoes[-1]['servico_rps']:.0f}/s, nginx "
                  f"{execucoes[-1]['nginx_rps']:.0f}/s, razão {razao:.2f}")
        resultado[rota] = {
            "razao": resumo([e["razao"] for e in execucoes]),
            "servico_rps": resumo([e["servico_rps"] for e in execucoes]),
            "nginx_rps": resumo([e["nginx_rps"] for e in execucoes]),
            "rodadas": execucoes,
        }
    resultado["wrk"] = {"fios": 2, "conexoes": 64, "duracao": duracao}
    bancada.fechar_tudo()
    return resultado


def linhas(linha, v):
    """Its rows of the table: linha(figure, value, goal, met, key of ANTES)."""
    for rota in ["/test", "/api/v1/service"]:
        r = v[rota]
        linha(f"Throughput GET {rota} (service ÷ nginx)",
              f"{faixa(r['razao'], '{:.2f}')}; {r['servico_rps']['mediana']:.0f} vs "
              f"{r['nginx_rps']['mediana']:.0f} req/s", "≥ 0.8",
              r["razao"]["mediana"] >= 0.8, rota)
