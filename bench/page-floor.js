// The page's speed against its browser's floor. A page cannot read a file
// faster than its browser hands it over, so in each browser, in one run, a
// worker of the page reads the picture as fast as it can (FileReaderSync,
// arrayBuffer() and a BYOB stream; the fastest counts) and the page converts
// it (from the press of Convert to the download link, the same file again in
// the same page, so warm). Chromium, Firefox ESR and WebKit open the page from
// disk; WebKit and Chromium are measured over http as well, where WebKit's
// workers may read files themselves.
//
//   node bench/page-floor.js PAGE_FOLDER PICTURE [RUNS]
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { browsers } = require(path.join(__dirname, '..', 'tests', 'web', 'browsers'));

const [pageFolder, picture] = process.argv.slice(2);
const runs = Number(process.argv[4] || 5);
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// In the page: each plain read of the file chosen in #benchInput, `runs`
// times, in a worker of its own; a read that has not ended in 60 s counts as
// never ending, and its worker is ended.
async function plainReads(runs, methods) {
    const file = document.getElementById('benchInput').files[0];
    const code = `onmessage = async (event) => {
        const { file, method } = event.data;
        const started = performance.now();
        let bytes = 0;
        try {
            if (method === 'FileReaderSync') {
                bytes = new FileReaderSync().readAsArrayBuffer(file).byteLength;
            } else if (method === 'arrayBuffer()') {
                bytes = (await file.arrayBuffer()).byteLength;
            } else {
                const reader = file.stream().getReader({ mode: 'byob' });
                let buffer = new ArrayBuffer(8 << 20);
                for (;;) {
                    const { done, value } = await reader.read(new Uint8Array(buffer));
                    if (done)
                        break;
                    bytes += value.length;
                    buffer = value.buffer;
                }
            }
            postMessage({ milliseconds: performance.now() - started, bytes });
        } catch (error) {
            postMessage({ error: String(error) });
        }
    };`;
    const script = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
    let worker = new Worker(script);
    const times = {};
    for (let i = 0; i < runs; ++i) {
        for (const method of methods) {
            const result = await new Promise((resolve) => {
                const timer = setTimeout(() => {
                    worker.terminate();
                    worker = new Worker(script);
                    resolve({ error: 'no answer in 60 s' });
                }, 60000);
                worker.onmessage = (event) => { clearTimeout(timer); resolve(event.data); };
                worker.postMessage({ file, method });
            });
            (times[method] = times[method] || []).push(result.error || (result.bytes === file.size ? result.milliseconds : 'short read'));
        }
    }
    worker.terminate();
    return times;
}

// In the page: converts the chosen file `runs` times, after one conversion
// that warms the engine up; the times from the press of Convert to the link.
async function pageConversions(runs) {
    const times = [];
    for (let i = 0; i <= runs; ++i) {
        const ms = await new Promise((resolve) => {
            const result = document.querySelector('#files tr:not(#empty) .result');
            const started = performance.now();
            const observer = new MutationObserver(() => {
                if (result.textContent) {
                    observer.disconnect();
                    resolve(result.querySelector('a') ? performance.now() - started : result.textContent);
                }
            });
            observer.observe(result, { childList: true, subtree: true, characterData: true });
            document.getElementById('convert').click();
        });
        if (i > 0)
            times.push(ms);
    }
    return times;
}

// The page's folder over http on 127.0.0.1.
function serve(folder) {
    return new Promise((resolve) => {
        const server = http.createServer((request, response) => {
            const file = path.join(folder, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
            fs.readFile(file, (error, bytes) => {
                response.writeHead(error ? 404 : 200, { 'content-type': file.endsWith('.html') ? 'text/html' : 'text/javascript' });
                response.end(error ? '' : bytes);
            });
        });
        server.listen(0, '127.0.0.1', () => resolve(server));
    });
}

async function measure(browser, url) {
    const driver = await browser.start();
    try {
        await driver.open(url);
        await driver.run(async () => {
            const input = document.createElement('input');
            input.type = 'file';
            input.id = 'benchInput';
            document.body.appendChild(input);
        });
        await driver.choose('#benchInput', [path.resolve(picture)]);
        await driver.choose('#choose', [path.resolve(picture)]);
        // The plain reads and the page take turns, so that neither has the machine to itself for long.
        const methods = ['FileReaderSync', 'arrayBuffer()', 'BYOB stream'];
        const reads = Object.fromEntries(methods.map((method) => [method, []]));
        const page = [];
        for (let i = 0; i < runs; ++i) {
            // A way of reading that failed once is not tried again.
            const working = methods.filter((method) => reads[method].every((time) => typeof time === 'number'));
            for (const [method, times] of Object.entries(await driver.run(plainReads, 1, working)))
                reads[method].push(...times);
            page.push(...await driver.run(pageConversions, 1));
        }
        const floors = methods.map((method) => {
            const times = reads[method];
            const failed = times.find((time) => typeof time !== 'number');
            return { method, failed, ms: failed ? Infinity : median(times) };
        });
        const floor = floors.reduce((best, each) => (each.ms < best.ms ? each : best));
        const pageMs = page.every((time) => typeof time === 'number') ? median(page) : page.find((time) => typeof time !== 'number');
        const ratio = typeof pageMs === 'number' && floor.ms < Infinity ? (pageMs / floor.ms).toFixed(2) + ' x' : '-';
        console.log(`| ${browser.name} | ${url.split(':')[0]} | ${floors.map((each) => (each.failed ? each.failed : each.ms.toFixed(0))).join(' / ')} | ${
            typeof pageMs === 'number' ? pageMs.toFixed(0) : pageMs} | ${ratio} |`);
        return pageMs;
    } finally {
        await driver.close();
    }
}

(async () => {
    const server = await serve(pageFolder);
    const fromDisk = 'file://' + path.resolve(pageFolder, 'index.html');
    const overHttp = `http://127.0.0.1:${server.address().port}/index.html`;
    console.log(`picture: ${path.basename(picture)}, ${(fs.statSync(picture).size / 1048576).toFixed(1)} MiB; medians of ${runs}`);
    console.log('| browser | page from | plain read in a worker, ms: FileReaderSync / arrayBuffer() / BYOB stream | page ms | page / fastest read |');
    console.log('|---|---|---|---:|---:|');
    const byName = Object.fromEntries(browsers.map((browser) => [browser.name, browser]));
    for (const browser of browsers)
        await measure(browser, fromDisk);
    const chromium = await measure(byName.Chromium, overHttp);
    const webkit = await measure(byName.WebKit, overHttp);
    console.log(`WebKit over http: ${(webkit / chromium).toFixed(2)} x Chromium's time`);
    server.close();
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
