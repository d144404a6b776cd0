// pavo_web_test.mjs - the page in real browsers (Debian's chromium and firefox-esr, headless,
// through puppeteer-core), served by scripts/serve-site.mjs: frames exact against pavo-frames at
// several sizes and device pixel ratios, in screenshots of the page as a user sees it; a new
// viewport size starts over, exact; Pause, Page Up, Page Down and Esc; ?saver ends on a key and
// on a move; nothing drawn in a hidden tab; bad queries refused with nothing drawn; and no
// request beyond the local server.
//
// PAVO_SITE names the built page (build/web/site), PAVO_FRAMES the native pavo-frames.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import puppeteer from 'puppeteer-core';

import {decodePng, exportedHashes, frameHash} from './frames.mjs';

const site = resolve(process.env.PAVO_SITE ?? 'build/web/site');
const pavoFrames = resolve(process.env.PAVO_FRAMES ?? 'build/ci/pavo-frames');
const serveScript = resolve(new URL('../../scripts/serve-site.mjs', import.meta.url).pathname);
const shots = mkdtempSync(join(tmpdir(), 'pavo-web-'));
let kept = false;  // a screenshot kept for a failure: the folder stays

const browsers = [
  {name: 'chromium', launch: {browser: 'chrome', executablePath: '/usr/bin/chromium',
                              args: ['--no-sandbox', '--force-color-profile=srgb', '--hide-scrollbars']}},
  {name: 'firefox', launch: {browser: 'firefox', executablePath: '/usr/bin/firefox-esr'}},
];

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The site's server, on a free port; the requests it served.
async function startServer() {
  const child = spawn(process.execPath, [serveScript, site, '0'], {stdio: ['ignore', 'pipe', 'inherit']});
  const address = await new Promise((done, fail) => {
    child.stdout.on('data', (chunk) => {
      const found = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(chunk.toString());
      if (found) done(found[1]);
    });
    child.on('exit', (status) => fail(new Error(`the server ended with status ${status}`)));
  });
  return {child, address};
}

// Waits until `check()` (run in the page) is true, or fails after `ms`.
async function waitInPage(page, check, ms, what) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await page.evaluate(check)) return;
    await sleep(50);
  }
  assert.fail(`${what}: not within ${ms} ms`);
}

const presents = (page) => page.evaluate(() => (window.Module && Module.pavo ? Module.pavo.presents : 0));
const shownLine = (page) => page.evaluate(() => {
  const line = document.getElementById('line');
  return line.hidden ? null : line.textContent;
});

// The frame the page shows, paused, matched by hash against the first `frames` exported at the
// canvas's size; the screenshot is kept on a mismatch.
async function pausedFrameNumber(page, name, frames = 600) {
  await page.keyboard.press('Pause');
  await sleep(150);
  const png = Buffer.from(await page.screenshot({type: 'png'}));
  const shot = decodePng(png);
  const canvas = await page.evaluate(() => [Module.pavo.canvas.width, Module.pavo.canvas.height]);
  assert.deepEqual([shot.width, shot.height], canvas, 'the screenshot is the canvas at device pixels');
  const known = exportedHashes(pavoFrames, shot.width, shot.height, 1, frames);
  const frame = known.get(frameHash(shot));
  if (frame === undefined) {
    writeFileSync(join(shots, `${name}.png`), png);
    kept = true;
  }
  assert.ok(frame !== undefined, `${name}: the page's ${shot.width}x${shot.height} picture is none of frames ` +
                                 `1-${frames} (kept as ${join(shots, name + '.png')})`);
  return frame;
}

for (const browser of browsers) {
  describe(`in ${browser.name}`, () => {
    let server, instance, requests;
    before(async () => {
      server = await startServer();
      instance = await puppeteer.launch({headless: true, ...browser.launch});
    });
    after(async () => {
      await instance?.close();
      server?.child.kill();
    });

    async function open(query, viewport) {
      const page = await instance.newPage();
      requests = [];
      page.on('request', (request) => requests.push(request.url()));
      await page.setViewport(viewport);
      await page.goto(server.address + query);
      return page;
    }

    const sizes = [
      {width: 640, height: 400, deviceScaleFactor: 1},
      {width: 600, height: 360, deviceScaleFactor: 1.25},
      {width: 900, height: 560, deviceScaleFactor: 1.5},
      {width: 400, height: 300, deviceScaleFactor: 2},
    ];
    for (const viewport of sizes) {
      test(`frames exact at ${viewport.width}x${viewport.height} CSS pixels, ratio ${viewport.deviceScaleFactor}`,
           async () => {
             const page = await open('', viewport);
             await waitInPage(page, () => window.Module?.pavo?.presents > 20, 15000, 'twenty frames');
             const frame = await pausedFrameNumber(
                 page, `${browser.name}-${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}`);
             assert.ok(frame > 1, `frame ${frame}`);
             // A canvas of exactly its device pixels asks for no way of scaling: Firefox draws a
             // pixelated one anew, whole, for every change.
             if (viewport.deviceScaleFactor === 1) {
               assert.equal(await page.evaluate(() => getComputedStyle(Module.pavo.canvas).imageRendering), 'auto');
             }
             const local = server.address;
             assert.deepEqual(requests.filter((url) => !url.startsWith(local) && !url.startsWith('data:')), [],
                              'every request is the local server\'s');
             assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length]), [0, 0],
                              'nothing stored');
             await page.close();
           });
    }

    test('a new viewport size starts over at that size, exact', async () => {
      const page = await open('', {width: 640, height: 400, deviceScaleFactor: 1});
      await waitInPage(page, () => window.Module?.pavo?.presents > 20, 15000, 'twenty frames');
      await page.setViewport({width: 500, height: 320, deviceScaleFactor: 1});
      await waitInPage(page, () => Module.pavo.canvas.width === 500 && Module.pavo.presents > 0, 10000,
                       'the canvas at the new size');
      await sleep(300);
      const frame = await pausedFrameNumber(page, `${browser.name}-resized`);
      assert.ok(frame < 200, `frame ${frame}: started over`);
      await page.close();
    });

    test('Pause freezes, Page Down and Page Up change the rate, Esc ends with the line', async () => {
      const page = await open('', {width: 320, height: 200, deviceScaleFactor: 1});
      await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
      const rate = async () => {
        const first = await presents(page);
        await sleep(1500);
        return ((await presents(page)) - first) / 1.5;
      };
      const normal = await rate();
      await page.keyboard.press('Pause');
      await sleep(100);
      assert.equal(await rate(), 0, 'paused');
      await page.keyboard.press('Pause');
      for (let i = 0; i < 30; ++i) await page.keyboard.press('PageDown');  // 20 ms to 50 ms
      const slow = await rate();
      for (let i = 0; i < 40; ++i) await page.keyboard.press('PageUp');  // to 10 ms, the least
      const fast = await rate();
      assert.ok(normal > 25, `${normal} frames a second at 20 ms`);
      assert.ok(slow < normal * 0.7, `${slow} frames a second at 50 ms, against ${normal} at 20`);
      assert.ok(fast > normal * 1.3, `${fast} frames a second at 10 ms, against ${normal} at 20`);
      await page.keyboard.press('Escape');
      await waitInPage(page, () => !document.getElementById('line').hidden, 5000, 'the ended line');
      assert.equal(await shownLine(page), 'pavo ended. Reload the page to start it again.');
      const stopped = await presents(page);
      await sleep(300);
      assert.equal(await presents(page), stopped, 'nothing drawn after the end');
      await page.close();
    });

    test('?saver ends on a key, a button and a move past a few pixels', async () => {
      for (const end of ['key', 'button', 'move']) {
        const page = await open('?saver', {width: 320, height: 200, deviceScaleFactor: 1});
        await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
        if (end === 'key') {
          await page.keyboard.press('KeyQ');
        } else if (end === 'button') {
          await page.mouse.click(50, 50, {button: 'right'});
        } else {
          await page.mouse.move(100, 100);
          await sleep(200);
          assert.equal(await shownLine(page), null, 'the first place of the pointer ends nothing');
          await page.mouse.move(102, 101);
          await sleep(200);
          assert.equal(await shownLine(page), null, 'a move of a few pixels ends nothing');
          await page.mouse.move(160, 150);
        }
        await waitInPage(page, () => !document.getElementById('line').hidden, 5000, `the end on a ${end}`);
        assert.equal(await shownLine(page), 'pavo ended. Reload the page to start it again.');
        await page.close();
      }
    });

    // The pointer's allowance is the same few CSS pixels at every device pixel ratio: five of
    // them end nothing, at three device pixels each too.
    test('?saver\'s allowance for the pointer is the same at every pixel ratio', async () => {
      for (const ratio of [1, 3]) {
        const page = await open('?saver', {width: 320, height: 200, deviceScaleFactor: ratio});
        await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
        await page.mouse.move(100, 100);
        await sleep(200);
        await page.mouse.move(105, 100);
        await sleep(400);
        assert.equal(await shownLine(page), null, `ratio ${ratio}: five CSS pixels ended it`);
        await page.mouse.move(160, 150);
        await waitInPage(page, () => !document.getElementById('line').hidden, 5000, `ratio ${ratio}: the end on a move`);
        await page.close();
      }
    });

    // A click takes the page full screen, with no pointer over it there; leaving full screen
    // (the browser's own Esc) ends pavo as Esc does.
    test('a click takes it full screen, and leaving full screen ends it', async () => {
      const page = await open('', {width: 320, height: 200, deviceScaleFactor: 1});
      await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
      await page.mouse.click(100, 100);
      await waitInPage(page, () => document.fullscreenElement !== null, 5000, 'full screen');
      await waitInPage(page, () => Module.pavo.canvas.style.cursor === 'none', 5000, 'no pointer');
      assert.equal(await shownLine(page), null, 'a click is not an end');
      await page.evaluate(() => document.exitFullscreen());
      await waitInPage(page, () => !document.getElementById('line').hidden, 5000, 'the ended line');
      assert.equal(await shownLine(page), 'pavo ended. Reload the page to start it again.');
      await page.close();
    });

    // A tab the browser stopped (hidden, frozen) comes back to one tick, not to every tick it
    // missed, as Windows coalesces WM_TIMER. Chromium freezes a page on request (CDP), as it
    // freezes a tab in the background: the tab goes behind another first, and comes to the front
    // again after.
    test('a page frozen for two seconds comes back without a storm of frames', {skip: browser.name !== 'chromium'},
         async () => {
           const page = await open('', {width: 320, height: 200, deviceScaleFactor: 1});
           await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
           const session = await page.createCDPSession();
           const other = await instance.newPage();
           await other.bringToFront();
           await waitInPage(page, () => document.visibilityState === 'hidden', 5000, 'the tab hidden');
           const before = await presents(page);
           await session.send('Page.setWebLifecycleState', {state: 'frozen'});
           await sleep(2000);
           await session.send('Page.setWebLifecycleState', {state: 'active'});
           await page.bringToFront();
           await other.close();
           await sleep(300);
           const after = (await presents(page)) - before;
           assert.ok(after <= 25, `${after} frames in the 300 ms after two seconds frozen (15 at 50 a second)`);
           assert.ok(after >= 3, `${after} frames: it runs on`);
           await page.close();
         });

    test('?help and ?version are shown on the page', async () => {
      for (const [query, line] of [['?help', /^pavo in a page: as it is, the animation/], ['?version', /^pavo \d+\.\d+\.\d+$/]]) {
        const page = await open(query, {width: 320, height: 240, deviceScaleFactor: 1});
        await waitInPage(page, () => !document.getElementById('line').hidden, 10000, query);
        assert.match(await shownLine(page), line, query);
        assert.equal(await presents(page), 0, `${query}: nothing drawn`);
        await page.close();
      }
    });

    // Behind another tab nobody sees the canvas: nothing is drawn there (puppeteer's browsers do
    // not slow a hidden tab's timers, as kiosks do not), and in front again it is exact at once.
    test('a tab behind another draws nothing, and in front again an exact frame', async () => {
      const page = await open('', {width: 320, height: 200, deviceScaleFactor: 1});
      await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
      const other = await instance.newPage();
      await other.bringToFront();
      await waitInPage(page, () => document.visibilityState === 'hidden', 5000, 'the tab hidden');
      const hidden = await presents(page);
      await sleep(1500);
      const drawn = (await presents(page)) - hidden;
      assert.ok(drawn <= 1, `${drawn} frames drawn in 1.5 s behind another tab`);
      await page.bringToFront();
      await waitInPage(page, () => document.visibilityState === 'visible', 5000, 'the tab in front');
      const shown = hidden + drawn;
      await waitInPage(page, `Module.pavo.presents > ${shown + 2}`, 1500, 'frames again');
      await pausedFrameNumber(page, `${browser.name}-tab-in-front-again`);
      await other.close();
      await page.close();
    });

    // A device too slow for the interval (Chromium's CPU slowed forty times, at 1920x1080 at two
    // device pixels a point, at the 10 ms floor): the browser still gets its turn after every
    // frame, so that the page's own timers run, and Esc ends it.
    test('a slow device keeps the browser\'s turn: its timers run and Esc ends it', {skip: browser.name !== 'chromium'},
         async () => {
           const page = await open('', {width: 1920, height: 1080, deviceScaleFactor: 2});
           await waitInPage(page, () => window.Module?.pavo?.presents > 5, 15000, 'five frames');
           for (let i = 0; i < 12; ++i) await page.keyboard.press('PageUp');
           const session = await page.createCDPSession();
           await session.send('Emulation.setCPUThrottlingRate', {rate: 40});
           try {
             await sleep(1000);
             const timer = page.evaluate(() => new Promise((done) => {
               const start = performance.now();
               setTimeout(() => done(performance.now() - start), 10);
             }));
             const late = await Promise.race([timer, sleep(8000).then(() => Infinity)]);
             assert.ok(late < 3000, `a 10 ms timer of the page's own ran ${late} ms later`);
             await page.keyboard.press('Escape');
             await waitInPage(page, () => !document.getElementById('line').hidden, 8000, 'the end on Esc');
           } finally {
             await session.send('Emulation.setCPUThrottlingRate', {rate: 1});
           }
           await page.close();
         });

    // ?saver on a phone and on a desktop: every way a user comes back ends it, none takes the
    // screen for itself, and a tab put behind another ends it the first time.
    test('?saver ends on a swipe, a tap, a click, Enter and a hidden tab, never full screen', async () => {
      const ends = [
        ['a swipe', true, async (page) => {
          await page.touchscreen.touchStart(100, 100);
          await page.touchscreen.touchMove(140, 120);
          await page.touchscreen.touchEnd();
        }],
        ['a tap', true, (page) => page.touchscreen.tap(60, 60)],
        ['a click', false, (page) => page.mouse.click(60, 60)],
        ['Enter', false, (page) => page.keyboard.press('Enter')],
        ['a tab behind another', false, async () => (await instance.newPage()).bringToFront()],
      ];
      for (const [how, phone, end] of ends) {
        if (phone && browser.name !== 'chromium') continue;  // puppeteer's touch is CDP's
        const page = await open('?saver', {width: 320, height: 200, deviceScaleFactor: 1, isMobile: phone,
                                           hasTouch: phone});
        await page.bringToFront();
        await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
        await end(page);
        await waitInPage(page, () => !document.getElementById('line').hidden, 5000, `the end on ${how}`);
        assert.equal(await page.evaluate(() => document.fullscreenElement), null, `${how}: not full screen`);
        await page.close();
      }
    });

    // After any end only the line shows, and a normal end throws nothing; a page that cannot
    // load its script says so in its line.
    test('a clean end: the line alone, nothing thrown, and a missing pavo.js said', async () => {
      const page = await open('', {width: 320, height: 200, deviceScaleFactor: 1});
      const thrown = [];
      page.on('pageerror', (error) => thrown.push(String(error)));
      await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
      await page.keyboard.press('Escape');
      await waitInPage(page, () => !document.getElementById('line').hidden, 5000, 'the ended line');
      await sleep(300);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('pavo')).display), 'none',
                   'the last frame stays behind the line');
      assert.deepEqual(thrown, [], 'a normal end threw');
      await page.close();

      // In a context of its own: this one's service worker keeps a pavo.js.
      const context = await instance.createBrowserContext();
      const missing = await context.newPage();
      await missing.setRequestInterception(true);
      missing.on('request', (request) => (request.url().endsWith('/pavo.js') ? request.abort() : request.continue()));
      await missing.goto(server.address);
      await waitInPage(missing, () => !document.getElementById('line').hidden, 5000, 'the line');
      assert.equal(await shownLine(missing), 'pavo could not start: its pavo.js did not load.');
      await context.close();
    });

    // A page people keep: a manifest to install it by (full screen, an icon of 192 pixels), and a
    // service worker that keeps its files, so that it opens again, exact, with the server gone.
    test('installable, and it opens again exact with the server gone', async () => {
      const own = await startServer();
      const context = await instance.createBrowserContext();
      try {
        const page = await context.newPage();
        await page.setViewport({width: 320, height: 200, deviceScaleFactor: 1});
        await page.goto(own.address);
        const manifest = await page.evaluate(async () => {
          const link = document.querySelector('link[rel=manifest]');
          const body = await (await fetch(link.href)).json();
          const icon = body.icons.find((i) => i.type === 'image/png');
          const png = new DataView(await (await fetch(icon.src)).arrayBuffer());
          return {display: body.display, name: body.name, start: body.start_url, sizes: icon.sizes,
                  width: png.getUint32(16), height: png.getUint32(20)};
        });
        assert.deepEqual(manifest, {display: 'fullscreen', name: 'pavo', start: '.', sizes: '192x192', width: 192,
                                    height: 192});
        await waitInPage(page, async () => {
          if (!navigator.serviceWorker?.controller) return false;
          const cache = await caches.open('pavo-1');
          return (await cache.keys()).length >= 8;
        }, 15000, 'the files kept');
        own.child.kill();
        await new Promise((done) => own.child.once('exit', done));
        await page.reload();
        await waitInPage(page, () => window.Module?.pavo?.presents > 20, 15000, 'twenty frames without the server');
        await pausedFrameNumber(page, `${browser.name}-offline`);
      } finally {
        own.child.kill();
        await context.close();
      }
    });

    // Chromium fetches nothing for a file: page; Firefox lets a page fetch its own folder.
    test('from a file: page it runs, or says in one line to serve it', async () => {
      const page = await instance.newPage();
      await page.setViewport({width: 320, height: 200, deviceScaleFactor: 1});
      await page.goto('file://' + join(site, 'index.html'));
      if (browser.name === 'chromium') {
        await waitInPage(page, () => !document.getElementById('line').hidden, 10000, 'the line');
        assert.equal(await shownLine(page),
                     'pavo cannot load its pavo.wasm from a file here: serve the folder over HTTP, and open it from there.',
                     'the line names no script a visitor has not got');
      } else {
        await waitInPage(page, () => window.Module?.pavo?.presents > 10, 15000, 'ten frames');
      }
      await page.close();
    });

    test('bad queries are refused in one line, with nothing drawn', async () => {
      // Every line speaks of the query, and names what was typed, control characters escaped.
      const cases = [
        ['?delay=abc&saver', /^pavo: \?delay= wants the time between frames in microseconds, 0 to 1000000, got 'abc'$/],
        ['?delay=40000', /^pavo: \?delay= goes only with \?saver, as in \?saver&delay=40000$/],
        ['?bogus', /^pavo: \?bogus is not in pavo's query: it takes \?saver/],
        ['?saver%00junk', /^pavo: \?saver\\x00junk is not in pavo's query/],
        ['?saver=1', /^pavo: \?saver takes no value, got '\?saver=1'$/],
      ];
      for (const [query, line] of cases) {
        const page = await open(query, {width: 320, height: 200, deviceScaleFactor: 1});
        await waitInPage(page, () => !document.getElementById('line').hidden, 10000, `the refusal of ${query}`);
        assert.match(await shownLine(page), line, query);
        assert.equal(await presents(page), 0, `${query}: nothing drawn`);
        await page.close();
      }
    });
  });
}

after(() => {
  if (!kept) rmSync(shots, {recursive: true, force: true});
});
