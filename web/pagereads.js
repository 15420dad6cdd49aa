// Pieces that a worker may not read itself, asked of the page (WebKit lets
// only a page opened from disk read what it was given). Each request goes out
// as the message's `read`, numbered; the page's answer {piece: number,
// buffer} settles it, without a buffer when the page could not read it either.
function pageReads(scope) {
    const asked = new Map();   // the pieces asked of the page, by number
    let nextAsk = 1;
    return {
        // Promises the bytes of `message.read`, handed over by the page.
        ask: function (message) {
            return new Promise(function (resolve, reject) {
                message.read.ask = nextAsk++;
                asked.set(message.read.ask, { resolve: resolve, reject: reject });
                scope.postMessage(message);
            });
        },
        answer: function (message) {
            const waiting = asked.get(message.piece);
            asked.delete(message.piece);
            if (waiting && message.buffer)
                waiting.resolve(new Uint8Array(message.buffer));
            else if (waiting)
                waiting.reject(new Error('The page could not read the file.'));
        },
    };
}
