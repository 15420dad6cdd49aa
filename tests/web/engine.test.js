// The engine compiled to WebAssembly, run under node: the reviewed cases of
// tests/cases (each output's SHA-256, or the refusal's line), and the
// pictures the native tests replay (known crashers, the fuzz corpus, the
// seeds), under every combination of options, against the command line: each
// output must be byte-identical to its, and each refusal the same line.
//
//   node engine.test.js BUNDLE CLI CASES FOLDER...
'use strict';
const { spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [bundle, cli, cases, ...folders] = process.argv.slice(2);
const api = require(path.resolve(bundle))({});

const combinations = [];
for (const fourBit of [true, false])
    for (const placement of ['none', 'dos', 'boot'])
        combinations.push({ fourBit, placement });

function nativeRun(files, options, destination) {
    const args = ['--placement', options.placement, '--dest', destination];
    if (!options.fourBit)
        args.unshift('--no-four-bit');
    const run = spawnSync(cli, [...args, ...files], { encoding: 'buffer', maxBuffer: 1 << 28 });
    return new Set(run.stderr.toString('utf8').split('\n').filter((line) => line));
}

// The reviewed cases: "picture<TAB>options<TAB>expected".
async function checkCases(engine, failures) {
    const rows = fs.readFileSync(path.join(cases, 'cases.tsv'), 'utf8').split('\n')
        .filter((line) => line && !line.startsWith('#')).map((line) => line.split('\t'));
    for (const [picture, options, expected] of rows) {
        // --any-bmp is the page's "Also read 32-bit, palettized and compressed BMPs".
        const bytes = fs.readFileSync(path.join(cases, picture));
        const placement = /--placement (\w+)/.exec(options);
        const result = await api.convertSource(engine, picture, bytes.length, (at, count) => bytes.subarray(at, at + count),
                                               { fourBit: !options.includes('--no-four-bit'), placement: placement ? placement[1] : 'boot',
                                                 anyBmp: options.includes('--any-bmp') },
                                               null, (parts) => Buffer.concat(parts));
        const got = result.error !== undefined ? result.error
            : 'sha256 ' + crypto.createHash('sha256').update(result.output).digest('hex');
        if (got !== expected.replace('{}', picture))
            failures.push(`case ${picture} '${options}': ${got}, not ${expected}`);
    }
    return rows.length;
}

// A File whose byte stream never answers its read number `stuckAt`, or, with
// `fails`, fails it, as its pieces fail to be read too.
function fakeFile(bytes, stuckAt, fails) {
    return {
        size: bytes.length,
        slice: (from, to) => fakeFile(bytes.subarray(from, to), stuckAt, fails),
        arrayBuffer: async () => {
            if (fails)
                throw new Error('the file cannot be read');
            return Uint8Array.prototype.slice.call(bytes).buffer;
        },
        stream: () => {
            let reads = 0;
            let at = 0;
            return new ReadableStream({ type: 'bytes', pull(controller) {
                if (reads === stuckAt && fails) {
                    controller.error(new Error('the file cannot be read'));
                    return;
                }
                if (reads++ === stuckAt)
                    return new Promise(() => {});
                const view = controller.byobRequest.view;
                const count = Math.min(view.byteLength, bytes.length - at);
                view.set(bytes.subarray(at, at + count));
                at += count;
                if (count === 0)
                    controller.close();
                controller.byobRequest.respond(count);
            } });
        },
    };
}

// The worker's file reader hands over every byte in order, whether the
// browser's stream answers, never answers its first read or a later one.
async function checkFileReader(failures) {
    const bytes = crypto.randomBytes(20 << 20);
    for (const stuckAt of [null, 0, 1]) {
        const read = api.fileReader(fakeFile(bytes, stuckAt), 50);
        const parts = [];
        for (let at = 0, part; (part = await read(at, 3 << 20)) && part.length > 0; at += part.length)
            parts.push(Buffer.from(part));
        if (!Buffer.concat(parts).equals(bytes))
            failures.push(`the file reader, its stream stuck at read ${stuckAt}: ${Buffer.concat(parts).length} bytes, not the file's`);
    }
    // A piece that cannot be read is a read failure (null), never the file's end.
    for (const failsAt of [0, 2]) {
        const read = api.fileReader(fakeFile(bytes, failsAt, true), 50);
        let at = 0;
        let part;
        while ((part = await read(at, 3 << 20)) && part.length > 0)
            at += part.length;
        if (part !== null)
            failures.push(`the file reader, its stream failing at read ${failsAt}: the end of the file after ${at} bytes`);
    }
}

api.createEngine().then(async (engine) => {
    const failures = [];
    await checkFileReader(failures);
    let compared = await checkCases(engine, failures);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'bmp24to8-web-'));
    for (const folder of folders) {
        const files = fs.readdirSync(folder).filter((name) => !name.startsWith('.')).sort()
            .map((name) => path.join(folder, name)).filter((file) => fs.statSync(file).isFile());
        for (const [n, options] of combinations.entries()) {
            const destination = path.join(work, `${path.basename(folder)}-${n}`);
            fs.mkdirSync(destination);
            const refusals = nativeRun(files, options, destination);
            for (const file of files) {
                const bytes = fs.readFileSync(file);
                const result = await api.convertSource(engine, file, bytes.length,
                                                       (at, count) => bytes.subarray(at, at + count), options,
                                                       null, (parts) => Buffer.concat(parts));
                const nativeOutput = path.join(destination, path.basename(file));
                const what = `${file} ${JSON.stringify(options)}`;
                if (result.error !== undefined) {
                    if (!refusals.has(result.error))
                        failures.push(`${what}: the page refused it with "${result.error}", the command line did not`);
                    if (fs.existsSync(nativeOutput))
                        failures.push(`${what}: refused here, converted by the command line`);
                } else if (!fs.existsSync(nativeOutput)) {
                    failures.push(`${what}: converted here, refused by the command line`);
                } else if (!result.output.equals(fs.readFileSync(nativeOutput))) {
                    failures.push(`${what}: the outputs differ`);
                }
                ++compared;
            }
        }
    }
    fs.rmSync(work, { recursive: true, force: true });
    for (const failure of failures.slice(0, 20))
        console.log('FAIL: ' + failure);
    console.log(`${compared} conversions compared, ${failures.length} differed`);
    process.exit(failures.length === 0 && compared > 0 ? 0 : 1);
});
