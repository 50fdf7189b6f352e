// The page played in headless Chromium with taps only, as a player on a phone would: the hub,
// level 1, its story skipped, the engine started, the throttle held with one finger and then a
// second finger steering, screenshots for tests/window/check_screens.py, the hood view with its
// mirrors and an indicator on. Then the saves: cash
// and a completed level saved in the page must still be there after reloads.
// Usage: node page_test.js URL OUT_DIR   (puppeteer-core on NODE_PATH)
"use strict";
const fs = require("fs");
const path = require("path");
const { sleep, fail, open, find_button, tap, launch, to_level1, hold } = require("./page_lib.js");

const [url, out] = process.argv.slice(2);
if (!url || !out) {
    console.error("usage: node page_test.js URL OUT_DIR");
    process.exit(2);
}

// A screenshot and, beside it, where the buttons were, as the desktop game writes them.
async function shot(page, name) {
    const file = path.join(out, name);
    await page.screenshot({ path: file });
    const ui = await page.evaluate(() => page.ui());
    const size = await page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
    fs.writeFileSync(file + ".ui.json", JSON.stringify({
        width: size.w, height: size.h,
        buttons: ui.buttons.map((b) => ({ path: b.path, x: Math.round(b.x), y: Math.round(b.y),
                                          w: Math.round(b.w), h: Math.round(b.h) })),
    }));
}

function prefs_from(lines) {
    const prefs = {};
    for (const l of lines) {
        const m = /^(\w+) = (-?\d+)$/.exec(l);
        if (m) prefs[m[1]] = Number(m[2]);
    }
    return prefs;
}

async function main() {
    const { browser, page, close } = await launch();
    try {
        const first = await open(page, url);
        console.log(`page test: ready ${first.ms.toFixed(0)} ms after the page load`);
        // A link opens in a new tab of the browser, not in a process.
        const opened = new Promise((resolve) => {
            const seen = (t) => { if (/^https:\/\/studio\.example\.com\/privacy/.test(t.url())) resolve(t); };
            browser.on("targetcreated", seen);
            browser.on("targetchanged", seen);
        });
        await tap(page, "Privacy");
        const tab = await Promise.race([opened, sleep(10000).then(() => null)]);
        if (!tab) fail("the privacy link did not open a tab");
        console.log(`page test: the privacy button opened ${tab.url()}`);
        const tabPage = await tab.page();
        if (tabPage) await tabPage.close();
        await page.bringToFront();
        await to_level1(page, async () => {
            if (await find_button(page, "SelectLevel", 1, 0)) fail("level 2 is open on a fresh profile");
            await shot(page, "hub.png");
        });
        // One finger on the throttle, then a second on the steering while the first stays down.
        let release = await hold(page, ["throttle"]);
        await sleep(500);
        await shot(page, "drive_start.png");
        release = await hold(page, ["throttle", "right"]);
        await sleep(2500);
        await shot(page, "drive_later.png");
        await release();
        // The hood view shows the mirrors (each drawn into a texture of its own) and the left
        // indicator blinks: WebGL2 must build and draw them as the desktop's GL does.
        await tap(page, "ChangeCamera");
        await tap(page, "Indicator_Left");
        await sleep(1500);
        const errors = await page.evaluate(() => page.errors);
        if (errors.length) fail(`the hood view with its mirrors: ${errors.join("; ")}`);
        if (!(await find_button(page, "ChangeCamera", undefined, 5000))) fail("the game stopped in the hood view");
        await shot(page, "mirrors.png");
        console.log("page test: the hood view draws its mirrors");
        first.stop();

        // The saves: cash set and level 1 completed in the page (the headless game inside it), then
        // read back after reloads, by the prefs command and by the level buttons.
        const saved = () => page.waitForFunction(() => page.saves > 0 && !page.saving && !page.again,
                                                 { timeout: 30000 });
        await open(page, url, "prefs set TotalCash 4321");
        await saved();
        const run = await open(page, url, "autoplay --levels 1");
        await saved();
        const summary = run.lines.find((l) => /^autoplay: \d+\/\d+ levels/.test(l)) || "(no summary line)";
        console.log(`page test: ${summary}`);
        if (!/^autoplay: 1\/1 levels completed/.test(summary)) fail("level 1 was not completed in the page");
        const before = prefs_from((await open(page, url, "prefs list")).lines);
        console.log(`page test: saved after a reload: ${JSON.stringify(before)}`);
        if (before.Level0 !== 1 || !(before.TotalCash >= 4321)) fail("the completed level or the cash was not kept");

        await open(page, url);
        await tap(page, "play");
        await tap(page, "career_mode");
        if (!(await find_button(page, "SelectLevel", 1, 10000))) fail("level 2 is not open after the reload");
        console.log("page test: level 2 is open after the reload");
        const after = prefs_from((await open(page, url, "prefs list")).lines);
        if (after.Level0 !== 1 || after.TotalCash !== before.TotalCash)
            fail(`the saves changed across reloads: ${JSON.stringify(after)}`);

        // A damaged store in IndexedDB is moved aside and kept, as on the desktop.
        await page.evaluate(() => {
            FS.writeFile("/saves/prefs.db", "not a preference store, just some damaged bytes of a store");
            page.saves = 0;
            Module.persistSaves();
        });
        await saved();
        const damaged = await open(page, url, "prefs list");
        await saved();
        const files = await page.evaluate(() => FS.readdir("/saves"));
        if (!files.some((f) => f.startsWith("prefs.db.damaged-")) ||
            !damaged.lines.some((l) => /is not a valid preference store/.test(l)))
            fail(`the damaged store was not kept aside: ${files.join(" ")}`);
        if (Object.keys(prefs_from(damaged.lines)).length) fail("a damaged store's keys were read");
        console.log(`page test: a damaged store was kept aside (${files.filter((f) => f.includes("damaged")).join(" ")})`);
    } finally {
        await close();
    }

    // Where the browser refuses storage the game plays on and says its progress is not kept; where
    // WebGL2 is missing the page says so instead of loading the game.
    for (const [what, patch, expect] of [
        ["no IndexedDB", "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });",
         /Progress will not be saved/],
        ["no WebGL2", "const g = HTMLCanvasElement.prototype.getContext; HTMLCanvasElement.prototype.getContext = function (k, ...a) { return k === 'webgl2' ? null : g.call(this, k, ...a); };",
         /cannot show the game/],
    ]) {
        const { page: p2, close: close2 } = await launch();
        try {
            await p2.evaluateOnNewDocument(patch);
            await p2.goto(url, { waitUntil: "load" });
            await p2.waitForFunction(() => window.page && page.errors.length > 0, { timeout: 30000 });
            await sleep(what === "no IndexedDB" ? 3000 : 500);
            const state = await p2.evaluate(() => ({ ready: page.ready, errors: page.errors,
                                                     shown: document.getElementById("message").style.display }));
            if (!state.errors.some((e) => expect.test(e))) fail(`${what}: the page said ${JSON.stringify(state.errors)}`);
            if (what === "no IndexedDB" && !state.ready) fail("without IndexedDB the game did not start");
            if (what === "no WebGL2" && (state.ready || state.shown !== "flex")) fail("without WebGL2 the game still loaded");
            console.log(`page test: ${what}: "${state.errors[0]}"`);
        } finally {
            await close2();
        }
    }
}

main().catch((e) => {
    console.error("page test: FAIL:", e.message);
    process.exit(1);
});
