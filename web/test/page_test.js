// The page played in headless Chromium with taps only, as a player on a phone would: the hub,
// level 1, its story skipped, the engine started, the throttle held with one finger and then a
// second finger steering, screenshots for tests/window/check_screens.py. Then the saves: cash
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
    const { page, close } = await launch();
    try {
        const first = await open(page, url);
        console.log(`page test: ready ${first.ms.toFixed(0)} ms after the page load`);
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
    } finally {
        await close();
    }
}

main().catch((e) => {
    console.error("page test: FAIL:", e.message);
    process.exit(1);
});
