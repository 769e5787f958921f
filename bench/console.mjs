// The console's figures in headless chromium (playwright-core), printed as one JSON line:
// the first load's bytes over the wire and the time from navigation to the fields filled, for
// `cargas` fresh loads; then, on one page, "Ler peso" from the click to its answer shown against
// a plain fetch of GET /api/v1/peso from the same page, `leituras` times each.
//
//   node bench/console.mjs URL [cargas] [leituras]
import { chromium } from "playwright-core";

const [url, cargas = "10", leituras = "20"] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking"],
});
try {
  const bytes = [];
  const prontos = [];
  for (let i = 0; i < Number(cargas); i++) {
    // A fresh context each time: no cache, as a first visit.
    const contexto = await browser.newContext();
    const pagina = await contexto.newPage();
    const cdp = await contexto.newCDPSession(pagina);
    await cdp.send("Network.enable");
    let total = 0;
    cdp.on("Network.loadingFinished", (e) => (total += e.encodedDataLength));
    await pagina.goto(url + "/console");
    await pagina.locator("body[data-pronto]").waitFor({ timeout: 20000 });
    prontos.push(await pagina.evaluate(() => performance.getEntriesByName("tarvex:pronto")[0].startTime));
    // The stream stays open: only what the load itself brought counts.
    bytes.push(total);
    await contexto.close();
  }
  const contexto = await browser.newContext();
  const pagina = await contexto.newPage();
  await pagina.goto(url + "/console");
  await pagina.locator("body[data-pronto]").waitFor({ timeout: 20000 });
  const tempos = await pagina.evaluate(async (vezes) => {
    const peso = [];
    const console = [];
    const respostas = document.getElementById("respostas");
    for (let i = 0; i < vezes; i++) {
      let t = performance.now();
      await (await fetch("/api/v1/peso", { cache: "no-store" })).json();
      peso.push(performance.now() - t);
      const mostrada = new Promise((resolve) => {
        const observador = new MutationObserver(() => {
          observador.disconnect();
          resolve();
        });
        observador.observe(respostas, { childList: true });
      });
      t = performance.now();
      document.getElementById("lerPeso").click();
      await mostrada;
      console.push(performance.now() - t);
    }
    return { peso, console };
  }, Number(leituras));
  console.log(JSON.stringify({ bytes, prontos, ...tempos }));
} finally {
  await browser.close();
}
