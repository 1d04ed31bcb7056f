// Times a player's start in real time, in headless Chromium and in the native window under Xvfb, runs
// interleaved: from the start (the page's navigation, the program's launch) to the game's first frame
// and to the main menu. Usage: node tests/browser/time_to_menu.mjs [RUNS] (docs/BROWSER.md has figures).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webBuild = process.env.CM_WEB_BUILD || path.join(root, 'build-web/game');
const native = process.env.CM_NATIVE || path.join(root, 'build/citymissions');
const runs = Number(process.argv[2] || 5);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const file = path.join(webBuild, path.normalize(new URL(request.url, 'http://x').pathname));
  if (!file.startsWith(webBuild + path.sep) || !fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/citymissions.html?screen=1280x720&profile=/tmp/p.db`;

const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', '--use-angle=swiftshader'];
if (process.getuid?.() === 0) args.push('--no-sandbox');

async function browserRun() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'citymissions-timing-'));
  const browser = await puppeteer.launch({ executablePath: chromium, args, userDataDir,
    defaultViewport: { width: 1280, height: 720 } });
  const page = await browser.newPage();
  const times = {};
  let started = 0;
  const menu = new Promise((resolve) => page.on('console', (m) => {
    const t = Date.now() - started;
    if (m.text().startsWith('Window:') && times.frame === undefined) times.frame = t;
    if (m.text().includes('Scene "Menu" loaded')) { times.menu = t; resolve(); }
  }));
  started = Date.now();
  await page.goto(url);
  await menu;
  await browser.close();
  fs.rmSync(userDataDir, { recursive: true, force: true, maxRetries: 5 });
  return times;
}

function nativeRun(display) {
  return new Promise((resolve, reject) => {
    const profile = path.join(os.tmpdir(), `citymissions-timing-${process.pid}.db`);
    fs.rmSync(profile, { force: true });
    const times = {};
    const started = Date.now();
    const game = spawn(native, ['--screen', '1280x720', '--profile', profile], {
      env: { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' } });
    let text = '';
    game.stderr.on('data', (chunk) => {
      text += chunk;
      const t = Date.now() - started;
      if (times.frame === undefined && text.includes('Window:')) times.frame = t;
      if (text.includes('Scene "Menu" loaded')) {
        times.menu = t;
        game.kill();
      }
    });
    game.on('exit', () => (times.menu ? resolve(times) : reject(new Error(`the program ended: ${text.slice(-300)}`))));
  });
}

const display = ':97';
const xvfb = spawn('Xvfb', [display, '-screen', '0', '1280x720x24'], { stdio: 'ignore' });
await new Promise((resolve) => setTimeout(resolve, 1000));
const results = { browser: [], native: [] };
try {
  for (let i = 0; i < runs; ++i) {
    results.browser.push(await browserRun());
    results.native.push(await nativeRun(display));
  }
} finally {
  xvfb.kill();
  server.close();
}
const sorted = (list) => [...list].sort((a, b) => a - b);
for (const [name, list] of Object.entries(results))
  for (const what of ['frame', 'menu']) {
    const values = sorted(list.map((t) => t[what]));
    console.log(`${name} ${what}: median ${values[values.length >> 1]} ms, min ${values[0]}, max ${values.at(-1)} (${runs} runs)`);
  }
