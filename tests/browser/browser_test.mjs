// Plays the browser build in headless Chromium and holds it to the native program: the whole game's
// state and scene dumps byte for byte, the menu's picture, the player walked by touch, an ad's picture
// fetched from another origin, and a purchase that outlives a reload. Usage: node tests/browser/browser_test.mjs (scripts/test.sh runs it);
// CM_WEB_BUILD, CM_NATIVE and CHROMIUM name the browser build's folder, the native program and the
// browser when they are not where the repository's builds put them.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { decodePng, differingShare } from './png.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webBuild = process.env.CM_WEB_BUILD || path.join(root, 'build-web/game');
const native = process.env.CM_NATIVE || path.join(root, 'build/citymissions');
const out = path.join(webBuild, 'test-output');
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH; set CHROMIUM to the browser to test in');
}

// The build's folder on a loopback port, as scripts/web.sh serves it: no cross-origin isolation.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const file = path.join(webBuild, path.normalize(name));
  if (!file.startsWith(webBuild + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/citymissions.html`;

// Chromium on a closed network: nothing in the background that would call out; WebGL from SwiftShader.
async function launch(viewport) {
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium will not start as root without it
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'citymissions-chromium-'));
  const browser = await puppeteer.launch({ executablePath: findChromium(), args, userDataDir, defaultViewport: viewport });
  browser.on('disconnected', () => {
    try {
      fs.rmSync(userDataDir, { recursive: true, force: true, maxRetries: 5 });
    } catch {
      // The browser may still be writing its cache as it goes; the folder is a temporary one.
    }
  });
  return browser;
}

// A page that keeps the game's log lines and tells when one arrives.
async function gamePage(browser) {
  const page = await browser.newPage();
  page.lines = [];
  page.waiters = [];
  page.on('console', (message) => {
    const text = message.text();
    page.lines.push(text);
    page.waiters = page.waiters.filter((w) => !(text.includes(w.fragment) && (w.resolve(), true)));
  });
  page.on('pageerror', (error) => page.lines.push(`page error: ${error.message}`));
  page.waitForLine = (fragment, ms) => new Promise((resolve, reject) => {
    if (page.lines.some((l) => l.includes(fragment))) return resolve();
    const timer = setTimeout(() => reject(new Error(`no "${fragment}" within ${ms / 1000} s`)), ms);
    page.waiters.push({ fragment, resolve: () => { clearTimeout(timer); resolve(); } });
  });
  return page;
}

function query(options) {
  return Object.entries(options).filter(([, v]) => v !== false)
    .map(([k, v]) => (v === true ? k : `${k}=${encodeURIComponent(v)}`)).join('&');
}

async function runToEnd(page, options, seconds) {
  await page.goto(`${base}?${query(options)}`);
  await page.waitForFunction(() => window.Module && Module.exitStatus !== undefined,
    { timeout: seconds * 1000, polling: 250 });
  return page.evaluate(() => Module.exitStatus);
}

async function readFile(page, file) {
  const base64 = await page.evaluate((f) => {
    const bytes = FS.readFile(f);
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }, file);
  return Buffer.from(base64, 'base64');
}

function runNative(args) {
  const result = spawnSync(native, ['--headless', '--quiet', ...args], { encoding: 'utf8', timeout: 600000 });
  if (result.status !== 0) throw new Error(`native run exited ${result.status}: ${result.stderr}`);
}

function tempPath(name) {
  return path.join(out, name);
}

// The first line where two texts part, for the report.
function firstDifference(a, b) {
  const left = a.toString().split('\n'), right = b.toString().split('\n');
  for (let i = 0; i < Math.max(left.length, right.length); ++i)
    if (left[i] !== right[i]) return `line ${i + 1}: native ${JSON.stringify(left[i])}, browser ${JSON.stringify(right[i])}`;
  return 'none';
}

function playerPosition(dump) {
  const player = JSON.parse(dump).find((o) => o.tag === 'Player');
  if (!player) throw new Error('no object tagged Player in the scene dump');
  return player.position;
}

const tests = [
  ['the whole game ends in the same state and scene as the native program', async () => {
    const scenario = 'scenarios/playthrough/whole_game_won.jsonl';
    const nativeState = tempPath('whole_native_state.json'), nativeScene = tempPath('whole_native_scene.json');
    runNative(['--seed', '3', '--profile', tempPath('whole_native.db'), '--scenario', path.join(root, scenario),
      '--state-out', nativeState, '--dump-scene', nativeScene]);
    const browser = await launch({ width: 640, height: 360 });
    try {
      const page = await gamePage(browser);
      const status = await runToEnd(page, { headless: true, quiet: true, seed: 3, profile: '/tmp/whole.db',
        scenario: `/${scenario}`, 'state-out': '/tmp/state.json', 'dump-scene': '/tmp/scene.json' }, 900);
      const state = await readFile(page, '/tmp/state.json'), scene = await readFile(page, '/tmp/scene.json');
      fs.writeFileSync(tempPath('whole_browser_state.json'), state);
      fs.writeFileSync(tempPath('whole_browser_scene.json'), scene);
      if (status !== 0) throw new Error(`the browser run exited ${status}: ${page.lines.slice(-3).join(' | ')}`);
      for (const [what, a, b] of [['state', fs.readFileSync(nativeState), state], ['scene dump', fs.readFileSync(nativeScene), scene]])
        if (!a.equals(b)) throw new Error(`the ${what} differs from the native one at ${firstDifference(a, b)}`);
    } finally {
      await browser.close();
    }
  }],

  ['the menu looks as it does natively', async () => {
    const at = ['--screen', '1280x720', '--seconds', '8.2'];
    const nativePicture = tempPath('menu_native.png');
    runNative([...at, '--profile', tempPath('menu_native.db'), '--screenshot-at', `8:${nativePicture}`]);
    const browser = await launch({ width: 1280, height: 720, deviceScaleFactor: 1 });
    try {
      const page = await gamePage(browser);
      const status = await runToEnd(page, { quiet: true, screen: '1280x720', seconds: 8.2, profile: '/tmp/menu.db',
        'screenshot-at': '8:/tmp/menu.png' }, 300);
      if (status !== 0) throw new Error(`the browser run exited ${status}: ${page.lines.slice(-3).join(' | ')}`);
      const picture = await readFile(page, '/tmp/menu.png');
      fs.writeFileSync(tempPath('menu_browser.png'), picture);
      await page.screenshot({ path: tempPath('menu_page.png') });
      const share = differingShare(decodePng(fs.readFileSync(nativePicture)), decodePng(picture), 8);
      console.log(`    ${(share * 100).toFixed(3)} % of the pixels differ by more than 8/255`);
      if (share > 0.01) throw new Error(`${(share * 100).toFixed(2)} % of the pixels differ by more than 8/255`);
    } finally {
      await browser.close();
    }
  }],

  ['a finger on the move stick walks the player', async () => {
    // Where the player stands when nobody touches anything, from the native program.
    const scenario = 'scenarios/browser/walk.jsonl';
    const nativeScene = tempPath('walk_native_scene.json');
    runNative(['--screen', '640x360', '--profile', tempPath('walk_native.db'), '--scenario', path.join(root, scenario),
      '--dump-scene', nativeScene]);
    const browser = await launch({ width: 640, height: 360, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    try {
      const page = await gamePage(browser);
      await page.goto(`${base}?${query({ quiet: false, screen: '640x360', profile: '/tmp/walk.db', scenario: `/${scenario}`,
        'dump-scene': '/tmp/scene.json' })}`);
      await page.waitForLine('Scene "Level3" loaded', 300000);
      // The stick sits 400 x 140 reference pixels from the bottom left, on a canvas fitted to 576 high.
      const scale = 360 / 576;
      const x = 400 * scale, y = 360 - 140 * scale;
      const touch = await page.createCDPSession();
      const send = (type, points) => touch.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      await send('touchStart', [{ x, y, id: 1 }]);
      for (let step = 1; step <= 10; ++step) await send('touchMove', [{ x, y: y - 6 * step, id: 1 }]);
      await new Promise((resolve) => setTimeout(resolve, 2500));
      await send('touchEnd', []);
      await page.waitForFunction(() => Module.exitStatus !== undefined, { timeout: 600000, polling: 250 });
      const status = await page.evaluate(() => Module.exitStatus);
      if (status !== 0) throw new Error(`the browser run exited ${status}: ${page.lines.slice(-3).join(' | ')}`);
      const still = playerPosition(fs.readFileSync(nativeScene, 'utf8'));
      const walked = playerPosition((await readFile(page, '/tmp/scene.json')).toString());
      const distance = Math.hypot(walked[0] - still[0], walked[2] - still[2]);
      console.log(`    the player walked ${distance.toFixed(1)} units`);
      if (distance < 2) throw new Error(`the player moved ${distance.toFixed(2)} units under the finger`);
    } finally {
      await browser.close();
    }
  }],

  ["a native ad's picture comes from another origin through the browser's fetch", async () => {
    // Ad pictures are served from the publisher's hosts, not the game's: another port is another origin.
    const picture = fs.readFileSync(path.join(root, 'docs/screenshots/menu.png'));
    let requests = 0;
    const pictures = http.createServer((request, response) => {
      ++requests;
      response.writeHead(200, { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*' });
      response.end(picture);
    });
    await new Promise((resolve, reject) => pictures.on('error', reject).listen(8931, '127.0.0.1', resolve));
    const browser = await launch({ width: 1280, height: 720, deviceScaleFactor: 1 });
    try {
      const page = await gamePage(browser);
      // The answer lands between animation frames, however many game seconds those play: the page's
      // log says when, and the scenario goes on long after.
      await page.goto(`${base}?${query({ headless: true, profile: '/tmp/ad.db', scenario: '/scenarios/browser/ad_picture.jsonl',
        'host-config': '/scenarios/browser/picture_host.json' })}`);
      try {
        await page.waitForLine('图片加载完成', 60000);
      } catch (error) {
        throw new Error(`${error.message} after ${requests} requests: ` +
          page.lines.filter((l) => /图片|请求|-----|expectation/.test(l)).join(' | '));
      }
      const loaded = page.lines.find((l) => l.includes('图片加载完成'));
      if (!loaded.includes('1280x720')) throw new Error(`the picture came as ${loaded}`);
    } finally {
      await browser.close();
      pictures.close();
    }
  }],

  ['a purchase is still there after the page reloads at once', async () => {
    const browser = await launch({ width: 1280, height: 720, deviceScaleFactor: 1 });
    try {
      const page = await gamePage(browser);
      // The scenario's purchase step is its seventeenth; the run goes on until the page leaves.
      await page.goto(`${base}?${query({ headless: true, quiet: false, screen: '1280x720',
        scenario: '/scenarios/browser/buy_ak47.jsonl', 'host-config': '/scenarios/shop_host.json' })}`);
      await page.waitForLine('scenario step 17 done', 300000);
      const status = await runToEnd(page, { headless: true, quiet: true, frames: 1, 'state-out': '/tmp/state.json' }, 120);
      if (status !== 0) throw new Error(`the second run exited ${status}`);
      const profile = JSON.parse((await readFile(page, '/tmp/state.json')).toString()).profile;
      if (profile.Weapon2 !== 1 || profile.Cash !== 400)
        throw new Error(`after the reload the profile has Weapon2 ${profile.Weapon2} and Cash ${profile.Cash}`);
    } finally {
      await browser.close();
    }
  }],
];

let passed = 0, failed = 0;
for (const [name, test] of tests) {
  const started = Date.now();
  try {
    await test();
    ++passed;
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    ++failed;
    console.log(`FAIL ${name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${error.message}`);
  }
}
server.close();
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
