// cost.mjs - what the page costs the browser: the CPU time of every process of headless Chromium
// and of headless Firefox (from /proc), a frame, while it shows, at 1920x1080 and 3840x2160:
//   pavo    the page as it is built (build/web/site): each frame's changed parts put
//   floor   a page that changes a 16x16 square each 20 ms: what showing any change costs
//   puts    with COST_PUTS=1: a page that puts as many areas of as many pixels as pavo's parts
//           a frame, from a band already filled: what the puts alone cost
// and their ratios, measured in turns in one browser; then the page's CPU a second shown and
// behind another tab (puppeteer's Chromium, as a kiosk's, does not slow a hidden tab's timers);
// then, once, the sizes of what the page loads and the time from navigation to its first frame.
// Native pavo and its X server on Xvfb at the same sizes come from `LIVE_DISPLAY=x11
// LIVE_SIZE=WxH bash bench/live.sh` (`together us/frame`).
//
//   node bench/web/cost.mjs [ROUNDS]      (PAVO_SITE: the built page, build/web/site;
//                                          COST_BROWSERS: chromium,firefox; COST_SIZES=none:
//                                          no rounds a frame; COST_BEFORE: another build's
//                                          site, measured as "before" in the same turns;
//                                          COST_PUTS=1: the puts page too)
import {spawn} from 'node:child_process';
import {copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

const require = createRequire(new URL('../../tests/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const rounds = Number(process.argv[2] ?? 3);
const site = resolve(process.env.PAVO_SITE ?? 'build/web/site');
const here = new URL('.', import.meta.url).pathname;
const folder = mkdtempSync(join(tmpdir(), 'pavo-cost-'));
for (const name of readdirSync(site)) copyFileSync(join(site, name), join(folder, name));
copyFileSync(join(here, 'floor.html'), join(folder, 'floor.html'));
copyFileSync(join(here, 'puts.html'), join(folder, 'puts.html'));
// A build to compare with is measured in the same turns, in the same browser: runs apart on this
// kind of machine differ by more than most changes do.
const before = process.env.COST_BEFORE ? resolve(process.env.COST_BEFORE) : null;
if (before) {
  mkdirSync(join(folder, 'before'));
  for (const name of readdirSync(before)) copyFileSync(join(before, name), join(folder, 'before', name));
}
const kinds = ['floor', ...(process.env.COST_PUTS ? ['puts'] : []), ...(before ? ['before'] : []), 'pavo'];
// pavo's parts a frame, counted over its frames: as many at each size, 208x32 pixels on average.
const partsAFrame = {1920: 78, 3840: 241};

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const ticksPerSecond = 100;  // USER_HZ, in which /proc/PID/stat counts

// CPU seconds so far of `root` and every process below it, those that have ended included: each
// process (by PID and start time) counts with the last time read of it, so that one that ends
// in a round neither takes its time with it nor hands it to the parent that reaps it.
const lastRead = new Map();
function treeCpuSeconds(root) {
  const parents = new Map(), cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'latin1');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(name), Number(fields[1]));
    cpu.set(Number(name), {ticks: Number(fields[11]) + Number(fields[12]), started: fields[19]});
  }
  for (const [pid, {ticks, started}] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p === root) {
        lastRead.set(`${pid}@${started}`, ticks);
        break;
      }
    }
  }
  let total = 0;
  for (const ticks of lastRead.values()) total += ticks;
  return total / ticksPerSecond;
}

// The first frame's time after navigation starts, in the page's clock.
function noteFirstPut() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (window.firstPutAt === undefined) window.firstPutAt = performance.now();
    return put.apply(this, args);
  };
}

const server = spawn(process.execPath, [join(here, '../../scripts/serve-site.mjs'), folder, '0'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
const address = await new Promise((done) => server.stdout.on('data', (chunk) => {
  const found = /serving (\S+)/.exec(chunk.toString());
  if (found) done(found[1]);
}));
const launches = {
  chromium: {browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true,
             args: ['--no-sandbox', '--force-color-profile=srgb', '--hide-scrollbars']},
  firefox: {browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true},
};
let browser, root;

// CPU milliseconds a frame for one page, over `seconds` after a warm-up.
async function measure(kind, width, height, seconds = 6) {
  const page = await browser.newPage();
  await page.setViewport({width, height, deviceScaleFactor: 1});
  const puts = `puts.html?n=${partsAFrame[width] ?? 78}&w=208&h=32`;
  await page.goto(address + ({floor: 'floor.html', puts, before: 'before/'}[kind] ?? ''));
  const frames = () => page.evaluate(() => (window.floorFrames ?? window.Module?.pavo?.presents ?? 0));
  await sleep(2000);
  const cpu0 = treeCpuSeconds(root), frames0 = await frames();
  await sleep(seconds * 1000);
  const cpu1 = treeCpuSeconds(root), frames1 = await frames();
  await page.close();
  return ((cpu1 - cpu0) * 1000) / (frames1 - frames0);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The floor, pavo (and a build before) a frame, in turns, at both sizes.
async function framesAtSizes(name) {
  const sizes = process.env.COST_SIZES === 'none' ? [] : [[1920, 1080], [3840, 2160]];
  for (const [width, height] of sizes) {
    const results = Object.fromEntries(kinds.map((kind) => [kind, []]));
    for (let round = 0; round < rounds; ++round) {
      for (const kind of kinds) results[kind].push(await measure(kind, width, height));
    }
    const m = Object.fromEntries(Object.entries(results).map(([kind, values]) => [kind, median(values)]));
    const range = (values) => `${Math.min(...values).toFixed(2)} to ${Math.max(...values).toFixed(2)}`;
    console.log(`${width}x${height}, CPU ms a frame, whole ${name}, medians of ${rounds}:`);
    for (const kind of kinds) console.log(`  ${kind.padEnd(6)} ${m[kind].toFixed(2)} (${range(results[kind])})`);
    console.log(`  pavo / floor ${(m.pavo / m.floor).toFixed(2)}` +
                (m.puts ? `   puts / floor ${(m.puts / m.floor).toFixed(2)}` : '') +
                (before ? `   before / floor ${(m.before / m.floor).toFixed(2)}` +
                          `   pavo / before ${(m.pavo / m.before).toFixed(2)}` : ''));
  }
}

// CPU milliseconds a second at 1920x1080: a blank tab alone, then pavo's page shown beside it,
// then pavo's page behind it.
async function shownAndHidden(seconds = 6) {
  const perSecond = async () => {
    const cpu0 = treeCpuSeconds(root);
    await sleep(seconds * 1000);
    return ((treeCpuSeconds(root) - cpu0) * 1000) / seconds;
  };
  const other = await browser.newPage();
  await other.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
  await sleep(1000);
  const alone = await perSecond();
  const page = await browser.newPage();
  await page.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
  await page.goto(address);
  await sleep(2000);
  const shown = await perSecond();
  await other.bringToFront();
  await sleep(1000);
  const hidden = await perSecond();
  await page.close();
  await other.close();
  return {shown, hidden, alone};
}

async function sights(name) {
  const all = [];
  for (let round = 0; round < rounds; ++round) all.push(await shownAndHidden());
  const [shownMs, hiddenMs, aloneMs] = ['shown', 'hidden', 'alone'].map((k) => median(all.map((s) => s[k])));
  console.log(`1920x1080, CPU ms a second, whole ${name}, medians of ${rounds}: pavo shown ${shownMs.toFixed(1)}, ` +
              `behind another tab ${hiddenMs.toFixed(1)}, that tab alone ${aloneMs.toFixed(1)}; hidden / shown ` +
              `${(hiddenMs / shownMs).toFixed(3)}, less the browser alone ` +
              `${((hiddenMs - aloneMs) / (shownMs - aloneMs)).toFixed(3)}`);
}

const names = (process.env.COST_BROWSERS ?? 'chromium,firefox').split(',');
for (const name of names) {
  browser = await puppeteer.launch(launches[name]);
  root = browser.process().pid;
  await framesAtSizes(name);
  await sights(name);
  if (name !== names[names.length - 1]) await browser.close();
}

// What the page loads, and how soon its first frame is there.
let bytes = 0, gzipped = 0;
for (const name of readdirSync(site)) {
  const body = readFileSync(join(site, name));
  bytes += statSync(join(site, name)).size;
  gzipped += gzipSync(body).length;
  console.log(`  ${name.padEnd(10)} ${body.length} bytes, ${gzipSync(body).length} gzipped`);
}
console.log(`the page loads ${bytes} bytes (${gzipped} gzipped)`);
const firsts = [];
for (let i = 0; i < 5; ++i) {
  const page = await browser.newPage();
  await page.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(noteFirstPut);
  await page.goto(address);
  while ((await page.evaluate(() => window.firstPutAt)) === undefined) await sleep(20);
  firsts.push(await page.evaluate(() => window.firstPutAt));
  await page.close();
}
console.log(`navigation to the first frame in ${names[names.length - 1]}: ${median(firsts).toFixed(0)} ms (` +
            `${Math.min(...firsts).toFixed(0)} to ` +
            `${Math.max(...firsts).toFixed(0)}), 1920x1080, local server`);

await browser.close();
server.kill();
rmSync(folder, {recursive: true, force: true});
