// What the page tests share: the simulator, the service on a folder of its own, Debian's chromium
// through playwright-core, and waiting for a text on the page. Every process and folder made is
// ended and removed by `encerrar`.
import { chromium } from "playwright-core";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { get as getHttps } from "node:https";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";

export function falhar(mensagem) {
  throw new Error(mensagem);
}

export function portaLivre() {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

export const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

// Whether `url` answers /test; over HTTPS the test's own certificate is taken as it is.
function responde(url) {
  if (url.startsWith("http:")) return fetch(url + "/test").then(() => true);
  return new Promise((resolve, reject) =>
    getHttps(url + "/test", { rejectUnauthorized: false }, (r) => resolve(r.resume() && true)).on(
      "error",
      reject,
    ),
  );
}

export function ambiente(servicoExe, simuladorExe) {
  const processos = [];
  const pastas = [];

  // The simulator (a Toledo unless told), ready once it prints its port; `comando` sends a line
  // and waits for "OK"; what the scale received ("RECEBIDO ...") is kept in `recebidos`.
  async function simulador(...opcoes) {
    const filho = spawn(simuladorExe, ["--modelo", "2", "--tcp", "0", ...opcoes]);
    processos.push(filho);
    const linhas = readline.createInterface({ input: filho.stdout });
    const espera = [];
    const recebidos = [];
    linhas.on("line", (linha) => {
      if (linha.startsWith("RECEBIDO")) recebidos.push(linha);
      else if (espera.length) espera.shift()(linha);
    });
    const proxima = () => new Promise((resolve) => espera.push(resolve));
    const porta = (await proxima()).replace(/^PORTA /, "");
    return {
      porta,
      recebidos,
      async comando(texto) {
        const resposta = proxima();
        filho.stdin.write(texto + "\n");
        const linha = await resposta;
        if (!linha.startsWith("OK")) falhar(`simulador: ${texto}: ${linha}`);
      },
    };
  }

  async function servico(portaBalanca, extra = "", { porta, lang = "pt_BR.UTF-8", tls } = {}) {
    const pasta = mkdtempSync(path.join(tmpdir(), "tarvex-pagina-"));
    pastas.push(pasta);
    porta ??= await portaLivre();
    writeFileSync(
      path.join(pasta, "config.ini"),
      `[Service]\nPorta=${porta}\nAtivarLog=S\nIntervaloVerificaBalanca=1000\n${extra}` +
        `[Balanca]\nIdBalanca=Caixa 1\nModelo=2\nPorta=${portaBalanca}\nTimeOutLePeso=500\n` +
        `QtdTentativasLeituraErro=2\nIntervaloTentativasLeitura=100\n`,
    );
    const filho = spawn(servicoExe, ["--dir", pasta], {
      env: { ...process.env, LANG: lang, LC_ALL: lang },
      stdio: "ignore",
    });
    processos.push(filho);
    const url = `${tls ? "https" : "http"}://127.0.0.1:${porta}`;
    for (let i = 0; i < 200; i++) {
      try {
        await responde(url);
        return { url, filho, porta, pasta };
      } catch {}
      await esperar(100);
    }
    falhar("o serviço não respondeu");
  }

  async function navegador() {
    const dados = mkdtempSync(path.join(tmpdir(), "tarvex-chromium-"));
    pastas.push(dados);
    // A fresh profile each run: playwright passes it as --user-data-dir.
    return chromium.launchPersistentContext(dados, {
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: [
        "--headless",
        "--no-sandbox",
        // The HTTPS check's certificate is made by the test; the shop's would be trusted instead.
        "--ignore-certificate-errors",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    });
  }

  function pastaTemporaria(prefixo) {
    const pasta = mkdtempSync(path.join(tmpdir(), prefixo));
    pastas.push(pasta);
    return pasta;
  }

  async function encerrar() {
    for (const p of processos) p.kill("SIGTERM");
    await esperar(300);
    for (const p of pastas) rmSync(p, { recursive: true, force: true });
  }

  return { simulador, servico, navegador, pastaTemporaria, encerrar };
}

// Waits until the element shows `esperado` (a text it contains, or a RegExp).
export async function texto(pagina, seletor, esperado, timeout = 20000) {
  await pagina
    .locator(seletor, { hasText: esperado })
    .first()
    .waitFor({ timeout })
    .catch(async () =>
      falhar(
        `${seletor} não mostrou "${esperado}": "${await pagina
          .locator(seletor)
          .first()
          .innerText()
          .catch(() => "(ausente)")}"`,
      ),
    );
}
