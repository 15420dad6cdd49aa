// The zip worker's side: packs the outputs the page sends into one zip,
// streamed, compressed at the fastest level (BMP compresses well even so, and
// the time stays near the disk's), with its progress sent back now and then.
// The page cancels it by ending the worker.
function startZipWorker(scope, fflate) {
    const kChunk = 4 * 1024 * 1024;
    // A browser may let only the page read the outputs (WebKit, for a page
    // opened from disk): the worker then asks the page for each piece, and
    // once the page has read one the worker could not, for all the rest.
    let throughPage = false;
    const reads = pageReads(scope);
    function askPage(index, at, size) {
        return reads.ask({ read: { index: index, at: at, size: size } });
    }
    async function readPiece(index, blob, at, size) {
        if (!throughPage) {
            try {
                return new Uint8Array(await blob.slice(at, at + size).arrayBuffer());
            } catch (error) {
                const bytes = await askPage(index, at, size);
                throughPage = true;
                return bytes;
            }
        }
        return askPage(index, at, size);
    }

    async function makeZip(files) {   // [{name, blob}]
        const total = files.reduce(function (sum, file) { return sum + file.blob.size; }, 0);
        const parts = [];
        let failure = null;
        const zip = new fflate.Zip(function (error, data) {
            if (error)
                failure = failure || error;
            else
                parts.push(data);
        });
        let done = 0;
        let told = performance.now();
        try {
            for (const [index, file] of files.entries()) {
                const entry = new fflate.ZipDeflate(file.name, { level: 1 });
                zip.add(entry);
                if (file.blob.size === 0)
                    entry.push(new Uint8Array(0), true);
                for (let at = 0; at < file.blob.size; at += kChunk) {
                    const bytes = await readPiece(index, file.blob, at, kChunk);
                    entry.push(bytes, at + kChunk >= file.blob.size);
                    done += bytes.length;
                    if (performance.now() - told >= 100) {
                        told = performance.now();
                        scope.postMessage({ progress: total > 0 ? done / total : 1 });
                    }
                }
            }
            zip.end();
        } catch (error) {
            failure = failure || error;
        }
        if (failure)
            scope.postMessage({ error: String(failure.message || failure) });
        else
            scope.postMessage({ zip: new Blob(parts, { type: 'application/zip' }) });
    }

    scope.onmessage = function (event) {
        const message = event.data;   // {files} or {piece: ask, buffer}
        if (message.piece === undefined) {
            makeZip(message.files);
            return;
        }
        reads.answer(message);
    };
}
