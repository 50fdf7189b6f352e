// What the page test and the page benchmark share: Chromium on SwiftShader, loading the page,
// finding and tapping the game's buttons.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
function fail(message) {
    throw new Error(message);
}

// Loads the page (with the game's command line after "?args=", if given) and waits until the
// game has started. Returns the milliseconds from navigation to ready and the console's lines.
async function open(page, url, args) {
    const lines = [];
    const onConsole = (m) => lines.push(m.text());
    page.on("console", onConsole);
    const target = args ? url + "?args=" + encodeURIComponent(args) : url;
    await page.goto(target, { waitUntil: "load" });
    await page.waitForFunction(() => window.page && (page.ready || page.errors.length > 0), { timeout: 60000 });
    const state = await page.evaluate(() => ({ ready: page.ready, readyAt: page.readyAt, errors: page.errors }));
    if (state.errors.length) fail(`${target}: the page says: ${state.errors.join("; ")}`);
    return { ms: state.readyAt, lines, stop: () => page.off("console", onConsole) };
}

// The topmost button bound to `op` (and `arg`, when given) that is on screen now.
async function find_button(page, op, arg, timeout = 30000) {
    const end = Date.now() + timeout;
    for (;;) {
        const ui = await page.evaluate(() => page.ui());
        const found = ui.buttons.filter((b) =>
            b.bindings.some((x) => x.op === op && (arg === undefined || x.arg === arg)));
        if (found.length) return found[found.length - 1];
        if (Date.now() > end) return null;
        await sleep(100);
    }
}

async function tap(page, op, arg) {
    const b = await find_button(page, op, arg);
    if (!b) fail(`no button bound to ${op}${arg === undefined ? "" : "(" + arg + ")"} appeared`);
    await page.touchscreen.tap(b.x + b.w / 2, b.y + b.h / 2);
    console.log(`page test: tapped ${b.path}`);
}

async function launch() {
    const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                  "--window-size=1280,720"];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // Chromium refuses root otherwise
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "busgame-chromium-"));
    const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
                             isLandscape: true });
    page.on("pageerror", (e) => console.error("page error:", e.message));
    const close = async () => {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { browser, page, close };
}

// From the start-up screen through the hub into level 1, its story skipped and the engine started.
async function to_level1(page, at_hub) {
    await tap(page, "play");
    await tap(page, "career_mode");
    await sleep(1500);
    if (at_hub) await at_hub();
    await tap(page, "SelectLevel", 0);
    await tap(page, "Skip_Cutscene_L1");
    await tap(page, "engine");
    await sleep(1500);
}

// A finger on each driving control of `roles` at once (CDP: a touch event lists every finger down).
async function hold(page, roles) {
    const ui = await page.evaluate(() => page.ui());
    const points = roles.map((role, i) => {
        const c = ui.controls.find((x) => x.role === role);
        if (!c) fail(`no ${role} control on screen: ${JSON.stringify(ui.controls)}`);
        return { x: c.x + c.w / 2, y: c.y + c.h / 2, id: i + 1 };
    });
    const cdp = await page.target().createCDPSession();
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points });
    return async () => cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

module.exports = { sleep, fail, open, find_button, tap, launch, to_level1, hold };
