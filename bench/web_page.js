// The page's speed in headless Chromium (SwiftShader) at 1280x720: how long after the page load
// the game is ready (median of RUNS loads after the browser's first), and the frame times on level 1
// with the throttle held: the game's own work per frame (emscripten's main loop hooks) and the time
// between frames, which SwiftShader's drawing in the GPU process bounds. NATIVE_MS: the native
// build's median frame time, to compare with.
// Usage: node web_page.js URL   (puppeteer-core on NODE_PATH; web/test/page_lib.js beside it)
"use strict";
const path = require("path");
const { sleep, open, launch, to_level1, hold } = require(path.join(__dirname, "../web/test/page_lib.js"));

const url = process.argv[2];
const runs = Number(process.env.RUNS || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];

async function main() {
    const { page, close } = await launch();
    try {
        // The browser's very first page also pays for starting its renderer and GPU process.
        const cold = (await open(page, url)).ms;
        const ready = [];
        for (let i = 0; i < runs; ++i) ready.push((await open(page, url)).ms);
        console.log(`ready after the page load: median ${median(ready).toFixed(0)} ms (${ready.map((x) => x.toFixed(0)).join(", ")}); ` +
                    `the browser's first page ${cold.toFixed(0)} ms (goal 1000 ms)`);
        await to_level1(page);
        const release = await hold(page, ["throttle"]);
        await sleep(1000);
        const frames = await page.evaluate(() => new Promise((done) => {
            const work = [], gaps = [];
            let t0 = 0, last = 0;
            Module.preMainLoop = () => { t0 = performance.now(); };
            Module.postMainLoop = () => {
                const now = performance.now();
                work.push(now - t0);
                if (last) gaps.push(t0 - last);
                last = t0;
                if (work.length >= 300) {
                    Module.preMainLoop = Module.postMainLoop = null;
                    done({ work, gaps });
                }
            };
        }));
        await release();
        console.log(`level 1 driving, 300 frames: work median ${median(frames.work).toFixed(2)} ms, ` +
                    `p95 ${p95(frames.work).toFixed(2)} ms; between frames median ${median(frames.gaps).toFixed(2)} ms ` +
                    `(${(1000 / median(frames.gaps)).toFixed(1)} fps)`);
        const native = Number(process.env.NATIVE_MS || 0);
        if (native) console.log(`frame time against the native build: ${(median(frames.gaps) / native).toFixed(1)}x (goal 2x)`);
    } finally {
        await close();
    }
}

main().catch((e) => {
    console.error("web bench: FAIL:", e.message);
    process.exit(1);
});
