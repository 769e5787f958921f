// The console in a real browser (Debian's chromium driven by playwright-core), against the service
// on a simulated Toledo: the page shows exactly the keys the service describes; a key changed on
// each tab reaches config.ini and the service reloads; an invalid value is said beside its field
// and nothing is written; the test panel reads the weight with its bytes, and a tare and a price
// reach the simulator; the webhook probe reaches a receiver; the token is asked once; the banner
// warns of an open API; a form posted from another origin changes nothing; a port change is
// followed; every control is reached with Tab and has an accessible name.
//
//   node console_test.mjs SERVICE SIMULATOR [--capturas FOLDER]
//   node console_test.mjs --salvar URL CONFIG.INI   (a service already running, such as the
//                                                   Windows one under Wine: one key saved)
import { readFileSync } from "node:fs";
import { createServer as servidorHttp } from "node:http";
import path from "node:path";
import { ambiente, esperar, falhar, portaLivre, texto } from "./apoio.mjs";

const [servicoExe, simuladorExe, ...resto] = process.argv.slice(2);
const salvarEm = servicoExe === "--salvar" ? { url: simuladorExe, ini: resto[0] } : null;
const capturas = resto[0] === "--capturas" ? resto[1] : null;
const { simulador, servico, navegador, encerrar } = ambiente(servicoExe, simuladorExe);

const configIni = (s) => readFileSync(path.join(s.pasta, "config.ini"), "utf8");
const recargas = (s) => {
  try {
    const logs = path.join(s.pasta, "Logs");
    const hoje = new Date();
    const dois = (n) => String(n).padStart(2, "0");
    const nome = `${hoje.getFullYear()}${dois(hoje.getMonth() + 1)}${dois(hoje.getDate())}_Servico.log`;
    return (readFileSync(path.join(logs, nome), "latin1").match(/PAR.{1,2}METROS ATUALIZADOS/g) || []).length;
  } catch {
    return 0;
  }
};

async function abrir(browser, url) {
  const pagina = await browser.newPage();
  await pagina.setViewportSize({ width: 1100, height: 760 });
  await pagina.goto(url + "/console");
  return pagina;
}

const pronta = (pagina) => pagina.locator("body[data-pronto]").waitFor({ timeout: 20000 });
const campo = (secao, chave) => `#campo-${secao}-${chave}`;

async function aba(pagina, nome) {
  await pagina.getByRole("tab", { name: nome, exact: true }).click();
}

// The description's keys, the page's fields, and a save of one key on every tab.
async function configuracoes(browser) {
  const balanca = await simulador("--peso", "1.25");
  const s = await servico(balanca.porta);
  const pagina = await abrir(browser, s.url);
  const externos = [];
  pagina.on("request", (r) => r.url().startsWith(s.url) || externos.push(r.url()));
  await pronta(pagina);

  const descricao = await (await fetch(s.url + "/api/v1/configuracao/descricao")).json();
  const esperadas = descricao.campos.map((c) => c.secao + "." + c.chave).sort();
  const mostradas = (
    await pagina.$$eval("[data-secao][data-chave]", (l) => l.map((e) => e.dataset.secao + "." + e.dataset.chave))
  ).sort();
  if (JSON.stringify(esperadas) !== JSON.stringify(mostradas))
    falhar(`a página mostra ${mostradas.join(",")}, a descrição tem ${esperadas.join(",")}`);
  for (const chave of ["Service.Porta", "Service.TokenAPI", "Service.MaxConexoes", "Balanca.LeituraRapida", "MQTT.Comandos"])
    if (!esperadas.includes(chave)) falhar(`a descrição não tem ${chave}`);
  const abas = await pagina.getByRole("tab").allInnerTexts();
  if (abas.join("|") !== "Serviço|Balança|Webhook|Segurança|MQTT|Teste da balança") falhar(`abas: ${abas.join("|")}`);

  // Open, no token, on every interface: the banner says so.
  await texto(pagina, "#abertura", "qualquer pessoa na rede pode alterar");
  if (capturas) await capturar(pagina);

  // One key on each tab, saved at once.
  const antes = recargas(s);
  await pagina.fill(campo("Service", "IntervaloLeituraPesoMonitoraManual"), "750");
  await aba(pagina, "Balança");
  await pagina.fill(campo("Balanca", "TimeOutLePeso"), "900");
  await pagina.fill(campo("Balanca", "MargemToleranciaPesoKG"), "0,01");
  await pagina.selectOption(campo("Balanca", "Parity"), { label: "Par" });
  await aba(pagina, "Webhook");
  await pagina.fill(campo("Webhook", "IdIntegracao"), "loja-7");
  await aba(pagina, "Segurança");
  await pagina.fill(campo("Service", "MaxConexoes"), "500");
  await aba(pagina, "MQTT");
  await pagina.fill(campo("MQTT", "Topico"), "loja/caixa1");
  await pagina.click("#salvar");
  await texto(pagina, "#resultado", "recarregou");
  const ini = configIni(s);
  for (const linha of ["IntervaloLeituraPesoMonitoraManual=750", "TimeOutLePeso=900", "MargemToleranciaPesoKG=0,01",
    "Parity=2", "IdIntegracao=loja-7", "MaxConexoes=500", "Topico=loja/caixa1"])
    if (!ini.split(/\r?\n/).includes(linha)) falhar(`config.ini sem ${linha}:\n${ini}`);
  for (let i = 0; recargas(s) <= antes; i++) {
    if (i > 50) falhar("o serviço não escreveu o relatório de parâmetros atualizados");
    await esperar(100);
  }
  const balancaApi = await (await fetch(s.url + "/api/v1/balanca")).json();
  if (balancaApi.TimeOutLePeso !== 900) falhar(`o serviço não recarregou: ${JSON.stringify(balancaApi)}`);

  // Invalid values: the message beside the field, and nothing written. The page's own check
  // first, then one only the service makes (a scale port that is not a scale's).
  const gravado = configIni(s);
  const casos = [
    { aba: "Balança", campo: campo("Balanca", "TimeOutLePeso"), valor: "abc", mensagem: "Informe um número inteiro." },
    { aba: "Balança", campo: campo("Balanca", "IntervaloMonitorarMs"), valor: "0", mensagem: "maior que zero" },
    { aba: "Serviço", campo: campo("Service", "Porta"), valor: "70000", mensagem: "de 1 a 65535" },
    { aba: "Balança", campo: campo("Balanca", "Porta"), valor: "/etc/passwd", mensagem: "não é aceita pela API" },
  ];
  for (const caso of casos) {
    await pagina.click("#desfazer");
    await texto(pagina, "#resultado", "restaurados");
    await aba(pagina, caso.aba);
    await pagina.fill(caso.campo, caso.valor);
    await pagina.click("#salvar");
    await texto(pagina, caso.campo + "-erro", caso.mensagem);
    if ((await pagina.getAttribute(caso.campo, "aria-invalid")) !== "true") falhar(`${caso.campo} não ficou inválido`);
    await esperar(300);
    if (configIni(s) !== gravado) falhar(`com ${caso.campo}=${caso.valor} o config.ini mudou`);
  }
  await pagina.click("#desfazer");

  // A secret is masked until asked.
  await aba(pagina, "Webhook");
  if ((await pagina.getAttribute(campo("Webhook", "Token"), "type")) !== "password") falhar("token do webhook à mostra");
  await pagina.getByRole("button", { name: "Mostrar Token do webhook" }).click();
  if ((await pagina.getAttribute(campo("Webhook", "Token"), "type")) !== "text") falhar("Mostrar não mostrou o token");

  if (externos.length) falhar(`a página pediu endereços de fora: ${externos.join(", ")}`);
  return { s, balanca, pagina };
}

// The test panel: the live weight, a read with its bytes, a tare and a price on the simulator,
// the webhook's probe and the MQTT session.
async function painelTeste({ s, balanca, pagina }) {
  const recebidosWebhook = [];
  const receptor = servidorHttp((pedido, r) => {
    recebidosWebhook.push(pedido.method + " " + pedido.url);
    r.writeHead(200).end("{}");
  });
  await new Promise((r) => receptor.listen(0, "127.0.0.1", r));
  try {
    await aba(pagina, "Webhook");
    await pagina.fill(campo("Webhook", "URL"), `http://127.0.0.1:${receptor.address().port}`);
    await pagina.click("#salvar");
    await texto(pagina, "#resultado", "recarregou");

    await aba(pagina, "Teste da balança");
    await texto(pagina, "#pesoVivo", /^1,250$/);
    await balanca.comando("peso 3,5");
    await texto(pagina, "#pesoVivo", /^3,500$/);
    await pagina.click("#lerPeso");
    await texto(pagina, "#lidoPeso", "3,500 kg");
    await texto(pagina, "#lidoCodigo", /^0$/);
    if (!(await pagina.innerText("#lidoEnviado")).trim() || (await pagina.innerText("#lidoEnviado")) === "(nada)")
      falhar("Ler peso não mostrou os bytes enviados");
    await texto(pagina, "#lidoRecebido", "#");

    await pagina.getByRole("button", { name: "Ativar tara", exact: true }).click();
    await texto(pagina, "#respostas", "Ativar tara: enviado");
    await pagina.fill("#precoKg", "12,50");
    await pagina.click("#enviarPreco");
    await texto(pagina, "#respostas", "Preço 12,50: enviado");
    for (let i = 0; !balanca.recebidos.some((l) => l.startsWith("RECEBIDO PRECO 001250")); i++) {
      if (i > 50) falhar(`o simulador recebeu: ${balanca.recebidos.join(" | ")}`);
      await esperar(100);
    }
    if (!balanca.recebidos.some((l) => l.startsWith("RECEBIDO COMANDO"))) falhar("a tara não chegou ao simulador");

    await pagina.click("#testarWebhook");
    await texto(pagina, "#respostas", "respondeu com sucesso");
    if (!recebidosWebhook.includes("POST /TesteAPI")) falhar(`o webhook recebeu: ${recebidosWebhook.join(", ")}`);
    await texto(pagina, "#estadoMqtt", "desligado");
  } finally {
    receptor.close();
  }
}

// The token asked once for the tab (a wrong one asked again), no banner with a token or on the
// loopback only, and a form from another origin that changes nothing.
async function acesso(browser) {
  const balanca = await simulador("--peso", "2");
  const comToken = await servico(balanca.porta, "TokenAPI=s3gr3d0+loja\n");
  const pagina = await abrir(browser, comToken.url);
  await pagina.locator("#campoToken").waitFor({ state: "visible", timeout: 20000 });
  await pagina.fill("#campoToken", "errado");
  await pagina.keyboard.press("Enter");
  await texto(pagina, "#aviso", "Token recusado");
  await pagina.fill("#campoToken", "s3gr3d0+loja");
  await pagina.keyboard.press("Enter");
  await pronta(pagina);
  await pagina.reload();
  await pronta(pagina);
  if (await pagina.locator("#campoToken").isVisible()) falhar("pediu o token de novo");
  if (await pagina.locator("#abertura").isVisible()) falhar("aviso de API aberta com token");
  if ((await pagina.inputValue(campo("Service", "TokenAPI"))) !== "********") falhar("o token da API veio sem máscara");

  const local = await servico(balanca.porta, "EnderecoEscuta=127.0.0.1\n");
  const paginaLocal = await abrir(browser, local.url);
  await pronta(paginaLocal);
  if (await paginaLocal.locator("#abertura").isVisible()) falhar("aviso de API aberta só na máquina");

  // A plain form of another origin, text/plain, no preflight: its body is the JSON the routes
  // read. Neither the console's save nor a section's save may take it.
  const gravado = configIni(local);
  const formulario = (acao, nome, valor) =>
    `<!DOCTYPE html><form method="POST" enctype="text/plain" action="${local.url}${acao}">` +
    `<input type="hidden" name='${nome}' value='${valor}'></form>` +
    `<script>document.forms[0].submit()</script>`;
  const casos = [
    ["/api/v1/configuracao", '{"Service":{"AtivarLog":false},"x":"', '"}'],
    ["/api/v1/service", '{"AtivarLog":false,"x":"', '"}'],
    ["/api/v1/balanca/comando", '{"comando":"AtivarTara","x":"', '"}'],
  ];
  const outraOrigem = servidorHttp((pedido, r) => {
    const [acao, nome, valor] = casos[Number(pedido.url.slice(1))];
    r.writeHead(200, { "Content-Type": "text/html" }).end(formulario(acao, nome, valor));
  });
  await new Promise((r) => outraOrigem.listen(0, "127.0.0.1", r));
  try {
    const ataque = await browser.newPage();
    const comandosAntes = balanca.recebidos.length;
    for (let i = 0; i < casos.length; i++) {
      const resposta = ataque.waitForResponse((r) => r.url().startsWith(local.url));
      // "localhost" is another origin than the service's 127.0.0.1.
      await ataque.goto(`http://localhost:${outraOrigem.address().port}/${i}`);
      const status = (await resposta).status();
      if (status !== 415) falhar(`o formulário de outra origem para ${casos[i][0]} teve ${status}`);
    }
    await esperar(500);
    if (configIni(local) !== gravado) falhar("um formulário de outra origem mudou o config.ini");
    if (balanca.recebidos.length !== comandosAntes) falhar("um formulário de outra origem chegou à balança");
  } finally {
    outraOrigem.close();
  }
}

// A new port saved from the page: the page follows the service there.
async function mudancaDePorta(browser) {
  const balanca = await simulador("--peso", "1");
  const s = await servico(balanca.porta);
  const pagina = await abrir(browser, s.url);
  await pronta(pagina);
  const nova = await portaLivre();
  await pagina.fill(campo("Service", "Porta"), String(nova));
  await pagina.click("#salvar");
  await pagina.waitForURL(`http://127.0.0.1:${nova}/console`, { timeout: 20000 });
  await pronta(pagina);
  if ((await pagina.inputValue(campo("Service", "Porta"))) !== String(nova)) falhar("a página nova não mostra a porta");
}

// Keyboard only: from the top of the page, Tab reaches every control of each tab (chosen with
// Enter), and each one has a name in Chromium's accessibility tree.
async function teclado(browser) {
  const balanca = await simulador("--peso", "1");
  const s = await servico(balanca.porta);
  const pagina = await abrir(browser, s.url);
  await pronta(pagina);
  const cdp = await pagina.context().newCDPSession(pagina);
  const nomeAcessivel = async () => {
    const { result } = await cdp.send("Runtime.evaluate", { expression: "document.activeElement" });
    const { nodes } = await cdp.send("Accessibility.getPartialAXTree", { objectId: result.objectId, fetchRelatives: false });
    const no = nodes.find((n) => !n.ignored) || nodes[0];
    return { papel: no.role?.value, nome: (no.name?.value || "").trim() };
  };
  const nomesDasAbas = await pagina.getByRole("tab").allInnerTexts();
  for (const nomeAba of nomesDasAbas) {
    await pagina.evaluate(() => document.activeElement?.blur());
    // Tab until the tab's button has the focus, then Enter chooses it.
    for (let i = 0; ; i++) {
      if (i > 20) falhar(`a aba ${nomeAba} não se alcança com Tab`);
      await pagina.keyboard.press("Tab");
      if ((await pagina.evaluate(() => document.activeElement.textContent)) === nomeAba) break;
    }
    await pagina.keyboard.press("Enter");
    const painel = await pagina.evaluate(() => [...document.querySelectorAll('[role="tabpanel"]')].find((p) => !p.hidden).id);
    const controles = await pagina.$$eval(`#${painel} :is(input, select, button)`, (l) =>
      l.filter((e) => e.offsetParent !== null).map((e) => e.id || e.textContent));
    const alcancados = new Set();
    for (let i = 0; i < 200 && alcancados.size < controles.length; i++) {
      await pagina.keyboard.press("Tab");
      const atual = await pagina.evaluate((p) => {
        const a = document.activeElement;
        return a.closest("#" + p) ? a.id || a.textContent : null;
      }, painel);
      if (atual === null) continue;
      alcancados.add(atual);
      const { papel, nome } = await nomeAcessivel();
      if (!nome) falhar(`${atual} (${papel}) na aba ${nomeAba} não tem nome acessível`);
    }
    const faltam = controles.filter((c) => !alcancados.has(c));
    if (faltam.length) falhar(`na aba ${nomeAba} o Tab não alcança: ${faltam.join(", ")}`);
  }
}

// The README's pictures: each tab and the test panel, from the real page.
async function capturar(pagina) {
  const nomes = { "Serviço": "servico", "Balança": "balanca", "Webhook": "webhook", "Segurança": "seguranca", "MQTT": "mqtt" };
  for (const [nomeAba, arquivo] of Object.entries(nomes)) {
    await aba(pagina, nomeAba);
    await pagina.screenshot({ path: path.join(capturas, `console_${arquivo}.png`) });
  }
  await aba(pagina, "Teste da balança");
  await texto(pagina, "#pesoVivo", /^1,250$/);
  await pagina.click("#lerPeso");
  await texto(pagina, "#lidoCodigo", /^0$/);
  await pagina.getByRole("button", { name: "Ativar tara", exact: true }).click();
  await texto(pagina, "#respostas", "Ativar tara");
  await pagina.screenshot({ path: path.join(capturas, "console_teste.png") });
  await aba(pagina, "Serviço");
}

// Another build's service, already running: the console opens from it and saves one key.
async function salvarUmaChave(browser) {
  const pagina = await abrir(browser, salvarEm.url);
  await pronta(pagina);
  await aba(pagina, "Balança");
  await pagina.fill(campo("Balanca", "TimeOutLePeso"), "1500");
  await pagina.click("#salvar");
  await texto(pagina, "#resultado", "recarregou", 60000);
  const ini = readFileSync(salvarEm.ini, "utf8");
  if (!ini.split(/\r?\n/).includes("TimeOutLePeso=1500")) falhar(`config.ini sem TimeOutLePeso=1500:\n${ini}`);
}

async function principal() {
  const browser = await navegador();
  try {
    if (salvarEm) return await salvarUmaChave(browser);
    const aberta = await configuracoes(browser);
    if (capturas) return;
    await painelTeste(aberta);
    await acesso(browser);
    await mudancaDePorta(browser);
    await teclado(browser);
  } finally {
    await browser.close();
  }
}

try {
  await principal();
  console.log("console: ok");
} catch (erro) {
  console.error("console: FALHOU:", erro.message);
  process.exitCode = 1;
} finally {
  await encerrar();
}
