// The live weight page in a real browser (Debian's chromium driven by playwright-core): the
// service on a simulated Toledo under the C.UTF-8 locale (a point as decimal separator), the page
// follows the simulator's weight and status with the browser's pt-BR separators; with a token,
// the page asks for it once and then shows the weight; with the service killed, no weight is
// shown as current, and when it is back the weight returns by itself.
//
//   node monitor_test.mjs SERVICE SIMULATOR [--captura FILE.png]
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer as servidorHttp } from "node:http";
import { createServer as servidorHttps } from "node:https";
import path from "node:path";
import { ambiente, falhar } from "./apoio.mjs";

const [servicoExe, simuladorExe, ...resto] = process.argv.slice(2);
const integracaoMd = new URL("../../docs/integracao.md", import.meta.url);
const captura = resto[0] === "--captura" ? resto[1] : null;
const { simulador, servico, navegador, pastaTemporaria, encerrar } = ambiente(
  servicoExe,
  simuladorExe,
);

// Waits until the element shows `esperado`: the whole text for the weight and the status, a part
// of it elsewhere.
async function texto(pagina, seletor, esperado) {
  const inteiro = seletor === "#peso" || seletor === "#status";
  const escapado = esperado.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  await pagina
    .locator(seletor, { hasText: inteiro ? new RegExp(`^${escapado}$`) : esperado })
    .waitFor({ timeout: 20000 })
    .catch(async () =>
      falhar(`${seletor} não mostrou "${esperado}": "${await pagina.locator(seletor).innerText()}"`),
    );
}

async function principal() {
  const browser = await navegador();
  try {
    const balanca = await simulador("--peso", "1.25");
    const { url, filho: primeiro } = await servico(balanca.porta, "", { lang: "C.UTF-8" });
    const pagina = await browser.newPage();
    await pagina.setViewportSize({ width: 900, height: 560 });
    const externos = [];
    pagina.on("request", (r) => r.url().startsWith(url) || externos.push(r.url()));
    await pagina.goto(url + "/monitor");
    await texto(pagina, "#status", "Balança conectada");
    await texto(pagina, "#peso", "1,250");
    await texto(pagina, "#balanca", "Caixa 1");
    const largura = await pagina.locator(".painel").evaluate((e) => e.offsetWidth);
    await balanca.comando("peso 12,5");
    await texto(pagina, "#peso", "12,500");
    if ((await pagina.locator(".painel").evaluate((e) => e.offsetWidth)) !== largura)
      falhar("o cartão mudou de largura com o peso");
    await texto(pagina, "#estado", "estável");
    await balanca.comando("instavel");
    await texto(pagina, "#estado", "instável");
    await balanca.comando("peso 2,5");
    await balanca.comando("estavel");
    await texto(pagina, "#peso", "2,500");
    await texto(pagina, "#estado", "estável");
    await texto(pagina, "#ultimo", "Último evento:");
    if (captura) await pagina.screenshot({ path: captura });
    // The service stops reading (SIGUSR1 pauses its reads): the weight goes grey as stale.
    primeiro.kill("SIGUSR1");
    await pagina
      .locator("#peso.antigo")
      .waitFor({ timeout: 10000 })
      .catch(() => falhar("sem leituras, o peso continuou como atual"));
    primeiro.kill("SIGUSR2");
    await pagina.locator("#peso:not(.antigo)", { hasText: /^2,500$/ }).waitFor({ timeout: 10000 });
    await balanca.comando("silencio");
    await texto(pagina, "#status", "Balança desconectada");
    if (externos.length) falhar(`a página pediu endereços de fora: ${externos.join(", ")}`);

    // With a token: asked once, kept for the tab, the stream follows.
    const outra = await simulador("--peso", "3");
    const comToken = await servico(outra.porta, "TokenAPI=s3gr3d0+loja\n");
    const pagina2 = await browser.newPage();
    await pagina2.goto(comToken.url + "/monitor");
    await pagina2.locator("#campoToken").waitFor({ state: "visible", timeout: 20000 });
    await pagina2.fill("#campoToken", "s3gr3d0+loja");
    await pagina2.click("#token button");
    await texto(pagina2, "#peso", "3,000");
    await pagina2.reload();
    await texto(pagina2, "#peso", "3,000");
    if (await pagina2.locator("#campoToken").isVisible()) falhar("pediu o token de novo");

    // The service is killed under the page: within a second no weight is shown as current and
    // the badge blames the service, not the scale; back on its port, the weight returns alone.
    const { url: url3, filho, porta: porta3 } = await servico(outra.porta);
    const pagina3 = await browser.newPage();
    await pagina3.goto(url3 + "/monitor");
    await texto(pagina3, "#peso", "3,000");
    await texto(pagina3, "#status", "Balança conectada");
    filho.kill("SIGKILL");
    await pagina3
      .locator("#peso.semservico")
      .waitFor({ timeout: 1000 })
      .catch(() => falhar("1 s depois de o serviço cair o peso ainda parecia atual"));
    await texto(pagina3, "#status", "Serviço fora do alcance");
    await texto(pagina3, "#estado", "não use este peso");
    await outra.comando("peso 4,5");
    const { filho: devolta } = await servico(outra.porta, "", { porta: porta3 });
    await pagina3
      .locator("#peso:not(.semservico):not(.antigo)", { hasText: /^4,500$/ })
      .waitFor({ timeout: 20000 })
      .catch(async () =>
        falhar(
          `o peso não voltou sozinho: "${await pagina3.locator("#peso").innerText()}" ` +
            `(${await pagina3.locator("#peso").getAttribute("class")}), ` +
            `"${await pagina3.locator("#status").innerText()}", ` +
            `"${await pagina3.locator("#estado").innerText()}"`,
        ),
      );
    await texto(pagina3, "#status", "Balança conectada");

    // The point-of-sale page of docs/integracao.md, as written there, served from another origin.
    const doc = readFileSync(integracaoMd, "utf8");
    const bloco = doc.match(/<!-- caixa:inicio -->\n```html\n([\s\S]*?)```\n<!-- caixa:fim -->/);
    if (!bloco) falhar("docs/integracao.md não tem a página do caixa");
    const html = bloco[1].replaceAll("http://balanca.loja:50994", url3);
    const loja = servidorHttp((_, r) => r.writeHead(200, { "Content-Type": "text/html" }).end(html));
    await new Promise((r) => loja.listen(0, "127.0.0.1", r));
    try {
      const caixa = await browser.newPage();
      const errosCaixa = [];
      caixa.on("pageerror", (e) => errosCaixa.push(e.message));
      caixa.on("console", (m) => m.type() === "error" && errosCaixa.push(m.text()));
      await caixa.goto(`http://127.0.0.1:${loja.address().port}/`);
      await texto(caixa, "#peso", "4,500").catch((e) =>
        falhar(`${e.message}; erros da página: ${errosCaixa.join(" | ")}`),
      );
      await caixa.locator("#cobrar:enabled").waitFor({ timeout: 20000 });
      await outra.comando("instavel");
      await texto(caixa, "#situacao", "Peso instável");
      if (await caixa.locator("#cobrar").isEnabled()) falhar("cobrar com o peso instável");
      await outra.comando("estavel");
      await caixa.locator("#cobrar:enabled").waitFor({ timeout: 20000 });
      devolta.kill("SIGKILL");
      await texto(caixa, "#situacao", "sem conexão com a balança");
      if (await caixa.locator("#cobrar").isEnabled()) falhar("cobrar sem conexão com o serviço");
    } finally {
      loja.close();
    }

    // An HTTPS page of another origin calls the service over HTTPS: the origin listed in
    // OrigensPermitidas is served (with a preflight for the token's header), another is not.
    const tls = pastaTemporaria("tarvex-tls-");
    execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
      "-keyout", path.join(tls, "chave.pem"), "-out", path.join(tls, "cert.pem"),
      "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"], { stdio: "ignore" });
    const credenciais = {
      key: readFileSync(path.join(tls, "chave.pem")),
      cert: readFileSync(path.join(tls, "cert.pem")),
    };
    const pagina4Html = (servicoUrl) =>
      `<!DOCTYPE html><p id="r">...</p><script type="module">
        const r = await fetch("${servicoUrl}/api/v1/leitura", { headers: { Authorization: "Bearer s3gr3d0" } })
          .then((x) => x.json()).then((l) => "peso " + l.peso, (e) => "falhou " + e);
        document.getElementById("r").textContent = r;
      </script>`;
    let servicoHttps = "";
    const nuvem = servidorHttps(credenciais, (_, r) =>
      r.writeHead(200, { "Content-Type": "text/html" }).end(pagina4Html(servicoHttps)),
    );
    await new Promise((r) => nuvem.listen(0, "127.0.0.1", r));
    try {
      const origem = `https://127.0.0.1:${nuvem.address().port}`;
      const { url: url4 } = await servico(
        outra.porta,
        `TokenAPI=s3gr3d0\nCertificadoTLS=${path.join(tls, "cert.pem")}\n` +
          `ChaveTLS=${path.join(tls, "chave.pem")}\nOrigensPermitidas=${origem}\n`,
        { tls: true },
      );
      servicoHttps = url4;
      const pagina4 = await browser.newPage();
      await pagina4.goto(origem + "/");
      await texto(pagina4, "#r", "peso 4.5");
      // The same page from an origin the list does not name is refused.
      const outraOrigem = await browser.newPage();
      await outraOrigem.goto(origem.replace("127.0.0.1", "localhost") + "/");
      await texto(outraOrigem, "#r", "falhou");
    } finally {
      nuvem.close();
    }
  } finally {
    await browser.close();
  }
}

try {
  await principal();
  console.log("monitor: ok");
} catch (erro) {
  console.error("monitor: FALHOU:", erro.message);
  process.exitCode = 1;
} finally {
  await encerrar();
}
