// What the browser tests share: the host under test, a stand-in SMS gateway
// and headless Chromium, each started on 127.0.0.1 for one test and torn
// down by stop().

import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

// The build installs the npm packages in its own directory (ORVA_WEB_NPM_DIR)
// so that several build trees never share one node_modules; by hand,
// `npm install` here works as well.
const require = createRequire(process.env.ORVA_WEB_NPM_DIR ?
    path.join(process.env.ORVA_WEB_NPM_DIR, 'package.json') : import.meta.url);
const {chromium} = require('playwright-core');

const here = path.dirname(new URL(import.meta.url).pathname);
const repo = path.resolve(here, '../..');

export const config = {
  host: process.env.ORVA_WEBAPI || path.join(repo, 'build/server/orva-webapi'),
  moduleDir: process.env.ORVA_MODULE_DIR || path.join(repo, 'build/modules'),
  webRoot: process.env.ORVA_WEB_ROOT || path.join(repo, 'web'),
  outputDir: process.env.ORVA_WEB_OUTPUT || path.join(repo, 'build/web-screenshots'),
};

const START_TIMEOUT_MS = 20000;

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Starts orva-webapi on a free port with a fresh platform root. Resolves
// with {url (with the #token fragment), origin, token, stop()}.
export async function startHost() {
  const dir = tempDir('orva-web-host-');
  const root = path.join(dir, 'root');
  fs.mkdirSync(root);
  const modules = fs.existsSync(config.moduleDir) ?
      fs.readdirSync(config.moduleDir).filter((f) => f.endsWith('.so')) : [];
  const args = ['--listen', '127.0.0.1:0', '--root', root,
    '--web-root', config.webRoot, '--token-file', path.join(dir, 'token')];
  for (const m of modules) args.push('--module', path.join(config.moduleDir, m));

  const env = {...process.env};
  delete env.ORVA_WEBAPI_TOKEN;
  const child = spawn(config.host, args, {env, stdio: ['ignore', 'pipe', 'pipe']});
  let stderr = '';
  child.stderr.on('data', (d) => {
    stderr += d;
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));

  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 8000);
      await exited;
      clearTimeout(timer);
    }
    fs.rmSync(dir, {recursive: true, force: true});
  };

  try {
    const line = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no start line in time')), START_TIMEOUT_MS);
      const lines = readline.createInterface({input: child.stdout});
      lines.once('line', (l) => {
        clearTimeout(timer);
        resolve(l);
      });
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        reject(new Error(`orva-webapi exited (${code ?? signal})`));
      });
      child.once('error', (e) => {
        clearTimeout(timer);
        reject(e);
      });
    });
    const m = /^orva-webapi listening on (http:\/\/[^/\s]+)\/#token=(\S+) \(/.exec(line);
    if (!m) throw new Error(`unexpected start line: ${line}`);
    return {origin: m[1], token: m[2], url: `${m[1]}/#token=${m[2]}`, stop};
  } catch (e) {
    await stop();
    throw new Error(`${e.message}\n${stderr}`);
  }
}

// Calls the WebAPI directly, as another administrator would; used to set
// up or change state behind the page's back.
export async function api(host, apiName, method, params = {}) {
  const res = await fetch(`${host.origin}/webapi/entry.cgi`, {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'Authorization': `Bearer ${host.token}`},
    body: JSON.stringify({api: apiName, version: 1, method, params}),
  });
  return res.json();
}

// A stand-in SMS gateway: records each request and answers 200. received()
// waits for the nth request.
export async function startGateway() {
  const requests = [];
  const waiters = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push({method: req.method, path: url.pathname, query: Object.fromEntries(url.searchParams)});
    res.writeHead(200, {'Content-Type': 'text/plain'});
    res.end('ID: 0123456789\n');
    for (const w of waiters.splice(0)) w();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  return {
    port,
    requests,
    async received(count, timeoutMs = 15000) {
      const deadline = Date.now() + timeoutMs;
      while (requests.length < count) {
        const left = deadline - Date.now();
        if (left <= 0) throw new Error(`gateway got ${requests.length} of ${count} requests`);
        await new Promise((resolve) => {
          const t = setTimeout(resolve, left);
          waiters.push(() => {
            clearTimeout(t);
            resolve();
          });
        });
      }
      return requests;
    },
    stop: () => new Promise((resolve) => {
      server.closeAllConnections?.();
      server.close(() => resolve());
    }),
  };
}

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // Not in this directory.
    }
  }
  return null;
}

export async function launchBrowser() {
  const executablePath = process.env.CHROMIUM || findOnPath('chromium');
  if (!executablePath) throw new Error('chromium not found on PATH');
  return chromium.launch({
    executablePath,
    headless: true,
    timeout: 30000,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A page with a fresh context; fails the test on any uncaught error in the
// page's scripts.
export async function openPage(browser, options = {}) {
  const context = await browser.newContext({viewport: {width: 1280, height: 900}, ...options});
  context.setDefaultTimeout(10000);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  return page;
}

export async function screenshot(page, name, options = {}) {
  fs.mkdirSync(config.outputDir, {recursive: true});
  const file = path.join(config.outputDir, `${name}.png`);
  await page.screenshot({path: file, fullPage: true, ...options});
  return file;
}

// Template and sample URL of a gateway that sends to the stand-in.
export function gatewayDefinition(port, apiId = '1234567') {
  const base = `http://127.0.0.1:${port}/send`;
  return {
    url: `${base}?user=alice&password=secret&api_id=${apiId}&to=33612345678&text=Hello`,
    template: `${base}?user=@@USER@@&password=@@PASS@@&api_id=${apiId}&to=@@PHONE@@&text=@@TEXT@@`,
  };
}
