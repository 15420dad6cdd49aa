// The browsers the page is tested in, each behind the same few calls: open a
// page, choose files in a file input, run an async function in the page and
// have its JSON result, close. Chromium and Firefox are driven by
// puppeteer-core, WebKit by its WebDriver (WebKitWebDriver starting
// MiniBrowser) on an X server of its own.
'use strict';
const { spawn } = require('child_process');
const net = require('net');
const path = require('path');

const puppeteer = require(path.join(__dirname, '..', '..', 'web', 'node_modules', 'puppeteer-core'));

async function withPuppeteer(options) {
    const browser = await puppeteer.launch({ headless: true, ...options });
    const page = await browser.newPage();
    return {
        open: (url) => page.goto(url, { waitUntil: 'load' }),
        choose: async (selector, files) => (await page.$(selector)).uploadFile(...files),
        run: (fn, ...args) => page.evaluate(fn, ...args),
        close: () => browser.close(),
    };
}

// An X server on the first free display, which it names itself.
function startXvfb() {
    return new Promise((resolve, reject) => {
        const server = spawn('Xvfb', ['-displayfd', '3', '-noreset', '-nolisten', 'tcp', '-screen', '0', '1280x1024x24'],
                             { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
        let named = '';
        server.stdio[3].on('data', (data) => {
            named += data;
            if (named.endsWith('\n'))
                resolve({ display: ':' + named.trim(), stop: () => server.kill() });
        });
        server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it named its display`)));
    });
}

// A port no one listens on now, for the driver to take.
function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

async function withWebDriver() {
    const x = await startXvfb();
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: x.display },
                                                                  stdio: ['ignore', 'ignore', 'inherit'] });
    let ended = null;
    driver.on('exit', (code) => { ended = `WebKitWebDriver ended (${code})`; });
    const stop = () => { driver.kill(); x.stop(); };
    const base = `http://127.0.0.1:${port}`;
    async function call(method, where, body) {
        const response = await fetch(base + where, { method, headers: { 'content-type': 'application/json' },
                                                     body: body === undefined ? undefined : JSON.stringify(body) });
        const answer = await response.json();
        if (answer.value && answer.value.error)
            throw new Error(`${where}: ${answer.value.error}: ${answer.value.message}`);
        return answer.value;
    }
    // The driver answers once it is listening.
    for (;;) {
        if (ended) {
            x.stop();
            throw new Error(ended);
        }
        try {
            await fetch(base + '/status');
            break;
        } catch (error) {
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }
    let session;
    try {
        session = '/session/' + (await call('POST', '/session', { capabilities: { alwaysMatch: {
            'webkitgtk:browserOptions': { binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: ['--automation'] },
        } } })).sessionId;
        await call('POST', session + '/timeouts', { script: 300000 });
    } catch (error) {
        stop();
        throw error;
    }
    return {
        open: (url) => call('POST', session + '/url', { url }),
        choose: async (selector, files) => {
            const element = Object.values(await call('POST', session + '/element', { using: 'css selector', value: selector }))[0];
            await call('POST', `${session}/element/${element}/value`, { text: files.join('\n') });
        },
        run: async (fn, ...args) => {
            const script = 'const done = arguments[arguments.length - 1];' +
                `(${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1))` +
                '.then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));';
            const result = await call('POST', session + '/execute/async', { script, args });
            if (result.error !== undefined)
                throw new Error(result.error);
            return result.value;
        },
        close: async () => {
            await call('DELETE', session).catch(() => {});
            stop();
        },
    };
}

// Each browser: its name, what it needs on this machine, and how it starts.
const browsers = [
    { name: 'Chromium', needs: process.env.CHROMIUM || '/usr/bin/chromium',
      start: () => withPuppeteer({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                   args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'] }) },
    { name: 'Firefox ESR', needs: '/usr/bin/firefox-esr',
      start: () => withPuppeteer({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr' }) },
    { name: 'WebKit', needs: '/usr/bin/WebKitWebDriver', start: withWebDriver },
];

module.exports = { browsers };
