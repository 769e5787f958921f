// Tarvex's browser client: the scale's live readings for a point-of-sale page, with no
// dependencies. Served by the service at /tarvex.js.
//
//   import { ClienteTarvex } from "http://balanca.loja:50994/tarvex.js";
//   const balanca = new ClienteTarvex({ servico: "http://balanca.loja:50994", token: "..." });
//   balanca.addEventListener("peso", (e) => mostrar(e.detail));
//   balanca.conectar();
//
// Events (CustomEvent, the data in `detail`):
//   "peso"        a reading: {peso, estavel, idBalanca, lidoEm} or {codigo, erro, estavel, ...}
//   "status"      the scale's connection: {Status: "Conectado" | "Desconectado"}
//   "antigo"      the last reading is older than `idadeMaximaMs`: it is no longer the scale's
//   "semconexao"  the stream to the service dropped: the last reading is no longer the scale's
//   "reconectado" the stream is back after a drop
//   "token"       the service refused the token (401): {recusado: true when one was sent}

const CAMINHO = "/api/v1/peso/eventos";

export class ClienteTarvex extends EventTarget {
  // servico: the service's address (empty: the page's own); token: TokenAPI, when the service
  // asks for one; idadeMaximaMs: how long a reading stays current with no news (the service
  // tells the same state again every second while it reads the scale).
  constructor({ servico = "", token = "", idadeMaximaMs = 3000, esperaMaximaMs = 10000 } = {}) {
    super();
    this.servico = servico.replace(/\/$/, "");
    this.token = token;
    this.idadeMaximaMs = idadeMaximaMs;
    this.esperaMaximaMs = esperaMaximaMs;
    this.ultima = null;
    this.atual = false;
    this.conectado = false;
    this._fonte = null;
    this._caiu = false;
    this._espera = 500;
    this._tentar = null;
    this._vigia = null;
  }

  conectar() {
    this.fechar();
    const endereco =
      this.servico + CAMINHO + (this.token ? "?access_token=" + encodeURIComponent(this.token) : "");
    const fonte = new EventSource(endereco);
    this._fonte = fonte;
    fonte.onopen = () => {
      this.conectado = true;
      this._espera = 500;
      if (this._caiu) {
        this._caiu = false;
        this._emitir("reconectado", {});
      }
    };
    fonte.addEventListener("peso", (e) => this._leitura(JSON.parse(e.data)));
    fonte.addEventListener("status", (e) => this._emitir("status", JSON.parse(e.data)));
    // EventSource retries on its own only sometimes and never says why: the client closes it,
    // says the weight is gone, asks why, and tries again with a growing pause.
    fonte.onerror = () => {
      fonte.close();
      if (this._fonte !== fonte) return;
      this._fonte = null;
      this.conectado = false;
      this._perdido();
      this._diagnosticar();
    };
  }

  fechar() {
    clearTimeout(this._tentar);
    clearTimeout(this._vigia);
    if (this._fonte) this._fonte.close();
    this._fonte = null;
  }

  _leitura(leitura) {
    this.ultima = leitura;
    this.atual = true;
    clearTimeout(this._vigia);
    this._vigia = setTimeout(() => {
      this.atual = false;
      this._emitir("antigo", leitura);
    }, this.idadeMaximaMs);
    this._emitir("peso", leitura);
  }

  _perdido() {
    clearTimeout(this._vigia);
    this.atual = false;
    if (!this._caiu) {
      this._caiu = true;
      this._emitir("semconexao", { ultima: this.ultima });
    }
  }

  async _diagnosticar() {
    let espera = this._espera;
    this._espera = Math.min(this._espera * 2, this.esperaMaximaMs);
    try {
      const controle = new AbortController();
      const cabecalhos = this.token ? { Authorization: "Bearer " + this.token } : {};
      const resposta = await fetch(this.servico + CAMINHO, {
        headers: cabecalhos,
        signal: controle.signal,
        cache: "no-store",
      });
      controle.abort();
      if (resposta.status === 401) {
        this._emitir("token", { recusado: this.token !== "" });
        return;
      }
      if (resposta.status === 429) espera = Math.max(espera, 10000);
    } catch {
      // The service is out of reach: try again after the pause.
    }
    this._tentar = setTimeout(() => this.conectar(), espera);
  }

  _emitir(nome, detalhe) {
    this.dispatchEvent(new CustomEvent(nome, { detail: detalhe }));
  }
}
