// The page end to end in Debian's chromium, driven through the DevTools
// protocol (playwright-core): each program is picked, given its picture as a
// person gives it (the sample button, a dropped file), typed at, and its
// perceived picture, exit code and text are compared with native vgapc's on
// the same file; Pillow judges the pixels. Also: the real-time pace (frame
// rate, the length of a HUEBLEND fade, nothing dropped), other speeds
// (unlimited ends much sooner with the same picture, the page still
// paints), bad files, Ctrl-Break, several runs on one page, what is saved
// and under which name, vgapc's words over the table of bad files, photos
// prepared on the page against native prepare, several files at once, a
// phone's taps, and that nothing is fetched from anywhere but the site.
//
//   node e2e.js --site DIR --vgapc PATH --work DIR
'use strict';

const { chromium } = require('playwright-core');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const http = require('http');
const path = require('path');

const arg = (name) => {
  const i = process.argv.indexOf('--' + name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error('--' + name + ' is missing');
  return path.resolve(process.argv[i + 1]);
};
const site = arg('site'), vgapc = arg('vgapc'), work = arg('work');
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok      ' : 'FAILED  ') + what);
  if (!ok) failures++;
}

// --- Native vgapc, and Pillow for the pixels ---

// Native vgapc headless: Enter comes by itself, or the keys given; the
// perceived picture is written unless `png` is false (a run that shows no
// graphics would then fail).
function native(args, { keys, png = true } = {}) {
  const file = path.join(work, 'native.png');
  fs.rmSync(file, { force: true });
  const opts = ['--stats'].concat(png ? ['--png', file] : [], keys ? ['--keys', keys] : []);
  const r = spawnSync(vgapc, opts.concat(args), { cwd: work, encoding: 'latin1' });
  const stats = /([\d.]+) s virtual, (\d+) frames/.exec(r.stderr) || [];
  // vgapc's own lines, which the page shows above the monitor.
  const notes = r.stderr.split('\n').filter((l) => l.startsWith('vgapc: ') && !/^vgapc: [\d.]+ s virtual/.test(l))
    .join('\n');
  return { status: r.status, text: r.stdout, png: file, virt: +stats[1], rate: +stats[2] / +stats[1], notes };
}

const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const kCompare = `
import sys
from PIL import Image, ImageChops
a = Image.open(sys.argv[1]).convert("RGB")
b = Image.open(sys.argv[2]).convert("RGB")
if a.size != b.size:
    print("sizes %s and %s" % (a.size, b.size))
else:
    diff = ImageChops.difference(a, b).convert("L")
    print(sum(1 for v in diff.getdata() if v))
`;
function differingPixels(a, b) {
  const r = spawnSync(python, ['-c', kCompare, a, b], { encoding: 'utf8' });
  return r.status === 0 ? r.stdout.trim() : 'error: ' + r.stderr.trim();
}

// Mean CIEDE2000 between two pictures of one size (scikit-image).
const kCiede = `
import sys
import numpy as np
from PIL import Image
from skimage.color import rgb2lab, deltaE_ciede2000
a, b = (np.asarray(Image.open(f).convert("RGB"), dtype=np.float64) / 255 for f in sys.argv[1:3])
print(deltaE_ciede2000(rgb2lab(a), rgb2lab(b)).mean() if a.shape == b.shape else "sizes %s and %s" % (a.shape, b.shape))
`;
function meanCiede(a, b) {
  const r = spawnSync(python, ['-c', kCiede, a, b], { encoding: 'utf8' });
  return r.status === 0 ? +r.stdout.trim() || r.stdout.trim() : 'error: ' + r.stderr.trim();
}

function writeDataUrl(url, file) {
  fs.writeFileSync(file, Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64'));
}

// The error line's address is where the code lies, which differs between
// the two builds; the rest of the text must not.
const sameText = (t) => t.replace(/(Runtime error \d{3} at )[0-9A-F]{4}:[0-9A-F]{4}/g, '$1XXXX:XXXX');

// --- Files ---

// The table of bad files that the native end-to-end tests go through,
// those that are bytes, as JSON.
const kBadFiles = `
import base64, json
import bad_files as bf
print(json.dumps([{"what": c[0] + (", " + c[1] if c[1] else ""),
                   "base64": base64.b64encode(bf.content(c[2])).decode()}
                  for c in bf.CASES if bf.content(c[2]) is not None]))
`;

// Photos to prepare, from one of scikit-image's: with alpha, 16 bits a
// channel (ImageMagick), tall, tiny.
const kSources = `
import os, subprocess, sys
import numpy as np
from PIL import Image
from skimage import data
out = sys.argv[1]
photo = Image.fromarray(data.astronaut())
a = photo.resize((300, 200)).convert("RGBA")
alpha = np.tile(np.linspace(0, 255, 300, dtype=np.uint8), (200, 1))
a.putalpha(Image.fromarray(alpha))
a.save(os.path.join(out, "alpha.png"))
Image.fromarray(data.coffee()).save(os.path.join(out, "coffee8.png"))
subprocess.run(["convert", os.path.join(out, "coffee8.png"), "-depth", "16",
                "PNG48:" + os.path.join(out, "deep.png")], check=True)
photo.crop((150, 0, 350, 512)).save(os.path.join(out, "tall.png"))
photo.resize((24, 18), Image.LANCZOS).save(os.path.join(out, "tiny.png"))
`;

function tgaHeader(width, height, depth, type) {
  const h = Buffer.alloc(18);
  h[2] = type;
  h.writeUInt16LE(width, 12);
  h.writeUInt16LE(height, 14);
  h[16] = depth;
  return h;
}

// A run-length picture of 64 x 48: a run per row, a raw packet of 16
// pixels in every fourth, each of its own colour.
function rlePicture() {
  const parts = [tgaHeader(64, 48, 24, 10)];
  for (let y = 0; y < 48; y++) {
    const colour = (i) => [i * 53 & 255, i * 97 & 255, i * 151 & 255];
    if (y % 4 === 0) {
      parts.push(Buffer.from([15]));
      for (let x = 0; x < 16; x++) parts.push(Buffer.from(colour(y * 64 + x)));
      parts.push(Buffer.from([0x80 | 47].concat(colour(y))));
    } else {
      parts.push(Buffer.from([0x80 | 63].concat(colour(y))));
    }
  }
  return Buffer.concat(parts);
}

// --- The site, on 127.0.0.1 only ---

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const name = path.normalize(decodeURIComponent(req.url.split('?')[0])).replace(/^[/\\]+/, '');
  const file = path.join(site, name || 'index.html');
  if (!file.startsWith(site)) {
    res.writeHead(403);
    res.end();
    return;
  }
  fs.readFile(file, (err, data) => {
    if (err) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(data);
  });
});

async function main() {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = 'http://127.0.0.1:' + server.address().port;
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  // Chromium refuses to run as root with its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // playwright-core starts it headless with a fresh profile of its own.
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  // The site in a tab, every request outside it refused and noted.
  const outside = [];
  async function openSite(tab, what) {
    await tab.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith(origin + '/')) return route.continue();
      outside.push(url);
      return route.abort();
    });
    tab.on('pageerror', (e) => check(false, 'no script error on the ' + what + ': ' + e.message));
    await tab.goto(origin + '/');
    await tab.waitForFunction(() => window.vgapcPage.ready);
  }
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  await openSite(page, 'page');

  const title = () => page.textContent('#title');
  let realWall = 0;  // HUEBLEND at real time, Run to the end of its virtual time
  const text = () => page.textContent('#text');
  const virtualSeconds = () => page.evaluate(() => window.vgapcPage.virtualSeconds());
  async function start(program) {
    await page.check('#program-' + program);
    const before = await page.evaluate(() => window.vgapcPage.runs);
    await page.click('#run');
    await page.waitForFunction((n) => window.vgapcPage.runs > n, before);
  }
  async function ended(timeout = 60000) {
    await page.waitForFunction(() => !window.vgapcPage.running, null, { timeout });
    return page.evaluate(() => window.vgapcPage.exitStatus);
  }
  async function untilVirtual(seconds, polling = 50) {
    await page.waitForFunction((s) => window.vgapcPage.virtualSeconds() >= s, seconds,
                               { timeout: 60000, polling });
  }
  // Wall seconds from Run until the run has done `seconds` of virtual time.
  async function wallUntilVirtual(program, seconds) {
    const from = Date.now();
    await start(program);
    await untilVirtual(seconds, 'raf');
    return (Date.now() - from) / 1000;
  }
  const speed = (v) => page.selectOption('#speed', v);
  async function drop(name, make) {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.evaluate(([name, make]) => {
      const bytes = make.size !== undefined
        ? (() => { const b = new Uint8Array(make.size); b.set(make.head); return b; })()
        : Uint8Array.from(atob(make.base64), (c) => c.charCodeAt(0));
      const dt = new DataTransfer();
      dt.items.add(new File([bytes], name));
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [name, make]);
    await page.waitForFunction(() => /is in C:/.test(document.getElementById('status').textContent));
  }
  const dropBytes = (name, bytes) => drop(name, { base64: bytes.toString('base64') });
  // A file dropped, until the status says what became of it.
  async function dropFile(name, bytes, said) {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.evaluate(([name, b64]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name));
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [name, bytes.toString('base64')]);
    await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('status').textContent),
                               said.source);
  }
  // The files that Save PNG downloads, with their names.
  async function saved() {
    const files = [];
    const got = new Promise((resolve) => {
      const take = async (d) => {
        files.push({ name: d.suggestedFilename(), path: await d.path() });
        if (files.length === 2) {
          page.off('download', take);
          resolve();
        }
      };
      page.on('download', take);
    });
    await page.click('#save');
    await got;
    return files;
  }
  // Presses Enter until the run ends, as a person going through it would
  // (a slideshow's next run is not pressed on).
  async function enterUntilEnded(timeout = 60000) {
    const from = Date.now();
    const run = await page.evaluate(() => window.vgapcPage.runs);
    while (await page.evaluate((n) => window.vgapcPage.running && window.vgapcPage.runs === n, run)) {
      if (Date.now() - from > timeout) throw new Error('the run did not end');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(100);
    }
    return page.evaluate(() => window.vgapcPage.exitStatus);
  }
  async function comparePicture(what, nativePng) {
    const p = await page.evaluate(() => window.vgapcPage.pictures());
    const file = path.join(work, what.replace(/\W+/g, '_') + '_page.png');
    writeDataUrl(p.perceived, file);
    writeDataUrl(p.raw, file.replace('_page', '_page_raw'));
    const d = differingPixels(file, nativePng);
    check(d === '0', what + ': the perceived picture equals native --png (' + d + ' pixels differ)');
  }
  async function compareEnd(what, n, status) {
    check(status === n.status, what + ': exit code ' + status + ', native ' + n.status);
    const t = await text();
    check(sameText(t) === sameText(n.text),
          what + ': the text equals native' + (sameText(t) === sameText(n.text) ? ''
            : '\n  page:   ' + JSON.stringify(t) + '\n  native: ' + JSON.stringify(n.text)));
  }

  // COLCHART: the chart, the frame rate in the title, Enter ends it.
  {
    const n = native(['colchart']);
    await start('colchart');
    await untilVirtual(1.5);
    await page.waitForFunction(() => /frames\/s/.test(document.getElementById('title').textContent));
    const t = await title();
    const rate = +/([\d.]+) frames\/s/.exec(t)[1];
    check(Math.abs(rate - n.rate) < 0.05 * n.rate,
          `COLCHART: the title shows ${rate} frames/s, native vgapc ${n.rate.toFixed(2)} a virtual second: "${t}"`);
    await comparePicture('COLCHART', n.png);
    await page.keyboard.press('Enter');
    await compareEnd('COLCHART', n, await ended());
  }

  // COLCHART again on the same page, ended with Ctrl-Break.
  {
    const n = native(['colchart'], { keys: 'Ctrl-Break', png: false });
    await start('colchart');
    await untilVirtual(0.5);
    await page.keyboard.press('Control+Pause');
    await compareEnd('COLCHART, Ctrl-Break', n, await ended());
  }

  // HUEBLEND on the sample, offered by name: the fade's pace, the picture.
  {
    fs.copyFileSync(path.join(site, 'LOGO.TGA'), path.join(work, 'LOGO.TGA'));
    const n = native(['hueblend', 'LOGO.TGA']);
    await page.check('#program-hueblend');
    await page.click('#sample');
    await page.waitForFunction(() => document.getElementById('args').value === 'LOGO.TGA');
    const runFrom = Date.now();
    await start('hueblend');
    // The light of the picture on the canvas at every animation frame,
    // until it has stood still for a second and a half after the fade.
    const samples = await page.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById('canvas');
      const context = canvas.getContext('2d');
      const out = [];
      const begun = performance.now();
      (function sample() {
        const now = performance.now();
        if (canvas.width === 320 && canvas.height === 400) {
          const d = context.getImageData(0, 0, 320, 400).data;
          let light = 0;
          for (let i = 0; i < d.length; i += 4) light += d[i] + d[i + 1] + d[i + 2];
          out.push([now, window.vgapcPage.virtualSeconds(), light]);
        }
        const last = out.length ? out[out.length - 1][2] : 0;
        const still = out.filter((s) => s[0] > now - 1500).every((s) => s[2] === last);
        const lit = out.some((s) => s[2] > 0);
        if ((lit && last > 0 && still && now - out.find((s) => s[2] > 0)[0] > 3000) ||
            now - begun > 30000) resolve(out);
        else requestAnimationFrame(sample);
      })();
    }));
    const full = samples[samples.length - 1][2];
    const from = samples.find((s) => s[2] > 0), to = samples.find((s) => s[2] === full);
    const wall = (to[0] - from[0]) / 1000, virt = to[1] - from[1];
    check(full > 0 && Math.abs(wall - virt) < 0.05 * virt,
          `HUEBLEND: the fade-in takes ${wall.toFixed(3)} s of wall time for ${virt.toFixed(3)} s of virtual time`);
    await untilVirtual(n.virt, 'raf');
    realWall = (Date.now() - runFrom) / 1000;
    await comparePicture('HUEBLEND LOGO.TGA', n.png);
    await page.keyboard.press('Enter');
    await compareEnd('HUEBLEND LOGO.TGA', n, await ended());
    // The monitor shows the text screen now; Save PNG saves the picture
    // looked at, as --png takes it, under the program's and picture's name.
    const files = await saved();
    check(files.map((f) => f.name).join(' ') === 'vgapc_hueblend_logo_perceived.png vgapc_hueblend_logo_raw.png',
          'HUEBLEND LOGO.TGA: Save PNG after the end names its files ' + files.map((f) => f.name).join(' '));
    const d = differingPixels(files[0].path, n.png);
    check(d === '0', 'HUEBLEND LOGO.TGA: Save PNG after the end saves native --png\'s picture (' + d + ' pixels differ)');
  }

  // The same run at unlimited speed (the selector): the same picture and
  // end, much sooner.
  {
    const n = native(['hueblend', 'LOGO.TGA']);
    await speed('max');
    const wall = await wallUntilVirtual('hueblend', n.virt);
    check(/fast-forward/.test(await title()), 'HUEBLEND unlimited: the title says fast-forward: ' + await title());
    check(wall < realWall / 4,
          `HUEBLEND unlimited: ${n.virt.toFixed(3)} s of virtual time in ${wall.toFixed(3)} s of wall time, ${realWall.toFixed(3)} s at real time`);
    await comparePicture('HUEBLEND LOGO.TGA unlimited', n.png);
    await page.keyboard.press('Enter');
    await compareEnd('HUEBLEND LOGO.TGA unlimited', n, await ended());
  }

  // COLCHART at unlimited speed waits for a key as fast as the browser can
  // run it: the page still paints the latest picture at its refresh rate.
  // F10 returns to real time, and the rate to the VGA's.
  {
    const n = native(['colchart']);
    await start('colchart');
    await untilVirtual(1.5, 'raf');
    const rates = await page.evaluate(() => new Promise((resolve) => {
      const p = window.vgapcPage;
      const begun = performance.now(), shown = p.picturesShown, virt = p.virtualSeconds();
      let paints = 0;
      (function paint() {
        paints++;
        const s = (performance.now() - begun) / 1000;
        if (s >= 1) resolve({ paints: paints / s, pictures: (p.picturesShown - shown) / s,
                              virt: (p.virtualSeconds() - virt) / s });
        else requestAnimationFrame(paint);
      })();
    }));
    check(rates.paints > 40 && rates.pictures > 0.8 * rates.paints && rates.virt > 10,
          `COLCHART unlimited: ${rates.paints.toFixed(1)} paints a second, ${rates.pictures.toFixed(1)} pictures ` +
          `a second, ${rates.virt.toFixed(1)} virtual seconds a wall second`);
    await page.screenshot({ path: path.join(work, 'page_unlimited.png') });
    // The pace of a factor, F10 from there and back, and real time again:
    // the title's words and the frame rate after two wall seconds.
    const paces = [['select 2x', () => speed('2'), '2', ' - 2x speed', 2],
                   ['select 10x', () => speed('10'), '10', ' - 10x speed', 10],
                   ['F10', () => page.keyboard.press('F10'), 'max', ' - fast-forward', 0],
                   ['F10 again', () => page.keyboard.press('F10'), '10', ' - 10x speed', 10],
                   ['select real time', () => speed('1'), '1', '', 1]];
    for (const [what, act, value, words, factor] of paces) {
      await act();
      await page.waitForTimeout(2200);
      const t = await title();
      const rate = +(/([\d.]+) frames\/s/.exec(t) || [])[1];
      const said = words ? t.includes(words) : !/speed|fast-forward/.test(t);
      // Frames are dropped only when the page cannot keep the pace, which
      // an idle machine can at each; one that others load may stall the
      // browser now and then.
      const dropped = +(/(\d+) dropped/.exec(t) || [0, 0])[1];
      const load = os.loadavg()[0], idle = load < 0.75 * os.cpus().length;
      check(await page.inputValue('#speed') === value && said && (idle ? dropped === 0 : dropped <= 5) &&
            (!factor || Math.abs(rate - factor * n.rate) < 0.05 * factor * n.rate),
            `COLCHART, ${what}: speed ${value}, ${rate} frames/s, native ${n.rate.toFixed(2)} a virtual second, ` +
            `${dropped} dropped at a load of ${load.toFixed(1)} on ${os.cpus().length} cores: "${t}"`);
    }
    await comparePicture('COLCHART unlimited', n.png);
    await page.keyboard.press('Enter');
    await compareEnd('COLCHART unlimited', n, await ended());
  }

  // RLEVIEW on a dropped run-length file: the report, a key, the picture.
  {
    fs.writeFileSync(path.join(work, 'RUNS.TGA'), rlePicture());
    const n = native(['rleview', 'RUNS.TGA']);
    await page.check('#program-rleview');
    await dropBytes('runs.tga', rlePicture());
    check(await page.inputValue('#args') === 'RUNS.TGA', 'RLEVIEW: the dropped file is RUNS.TGA on the command line');
    await start('rleview');
    await page.waitForFunction(() => /mode 03h/.test(document.getElementById('title').textContent));
    await untilVirtual(1);
    // Keys reach the program wherever the focus is, a text field aside.
    await page.click('#about');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /320x200/.test(document.getElementById('title').textContent));
    const shown = await virtualSeconds();
    await untilVirtual(shown + 1);
    await comparePicture('RLEVIEW RUNS.TGA', n.png);
    await page.keyboard.press('Enter');
    await compareEnd('RLEVIEW RUNS.TGA', n, await ended());
  }

  // Files that are no picture RLEVIEW shows end as natively, and the page
  // stays usable.
  const big = 50 * 1000 * 1000;
  const bad = [
    ['NOTES.TXT', { base64: Buffer.from('Not a picture at all.\r\n').toString('base64') }],
    ['EMPTY.TGA', { base64: '' }],
    ['BIG.TGA', { size: big, head: Array.from(tgaHeader(640, 400, 24, 2)) }],
  ];
  for (const [name, make] of bad) {
    const bytes = make.size ? Buffer.concat([Buffer.from(make.head), Buffer.alloc(big - 18)])
                            : Buffer.from(make.base64, 'base64');
    fs.writeFileSync(path.join(work, name), bytes);
    const n = native(['rleview', name], { png: false });
    await page.check('#program-rleview');
    await drop(name, make);
    await start('rleview');
    await compareEnd('RLEVIEW ' + name + ' (' + bytes.length + ' bytes)', n, await ended());
  }

  // vgapc's words over the project's table of bad files: the check before
  // the run and the words after a run-time error, above the monitor, as
  // native vgapc writes them; and RLEVIEW's error addresses tell the
  // failures apart as natively (two cases share an address on the page
  // exactly when they do natively).
  {
    const table = JSON.parse(spawnSync(python, ['-c', kBadFiles], {
      cwd: path.join(__dirname, '..', 'e2e'), encoding: 'utf8', maxBuffer: 1 << 28 }).stdout);
    await speed('max');
    const sameWords = [], addresses = [];
    for (const c of table) {
      const bytes = Buffer.from(c.base64, 'base64');
      fs.writeFileSync(path.join(work, 'PIC.TGA'), bytes);
      for (const program of ['hueblend', 'rleview']) {
        const n = native(['--time-limit', '120', program, 'PIC.TGA'], { png: false });
        await page.check('#program-' + program);
        await drop('PIC.TGA', { base64: c.base64 });
        await start(program);
        const status = await enterUntilEnded();
        const notes = await page.evaluate(() => document.getElementById('note').hidden ? ''
          : document.getElementById('note').textContent);
        const what = program + ' on ' + c.what;
        if (notes !== n.notes || status !== n.status)
          sameWords.push(what + ':\n  page:   ' + JSON.stringify(notes) + ' exit ' + status +
                         '\n  native: ' + JSON.stringify(n.notes) + ' exit ' + n.status);
        const at = (t) => (/Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})/.exec(t) || [])[0];
        if (at(n.text)) addresses.push([what, at(n.text), at(await text())]);
      }
    }
    check(sameWords.length === 0, `vgapc's words on the page equal native's for the ${table.length} files of the ` +
          'table through both programs' + (sameWords.length ? '\n' + sameWords.join('\n') : ''));
    const apart = [];
    for (const [w1, n1, p1] of addresses)
      for (const [w2, n2, p2] of addresses)
        if (w1 < w2 && (n1 === n2) !== (p1 === p2)) apart.push(`${w1} (${n1}, page ${p1}) and ${w2} (${n2}, page ${p2})`);
    check(apart.length === 0 && addresses.length > 5,
          `the ${addresses.length} run-time errors of the table share an address on the page where they do natively` +
          (apart.length ? ':\n  ' + apart.join('\n  ') : ''));
  }

  // Photos prepared on the page, each for a program, against native
  // vgapc prepare of the same file with the same halftoning: the perceived
  // pictures of the two files, and what the browser's decoder and the
  // page's resampler change (the files made with no halftoning, compared
  // pixel by pixel). The eye's search once, through its button.
  {
    const made = spawnSync(python, ['-c', kSources, work], { encoding: 'utf8' });
    check(made.status === 0, 'the photos to prepare are made: ' + made.stderr.trim());
    for (const [file, program, dos, method] of [['alpha.png', 'hueblend', 'ALPHA.TGA', 'nearest'],
                                                ['deep.png', 'hueblend', 'DEEP.TGA', 'nearest'],
                                                ['tall.png', 'rleview', 'TALL.TGA', 'nearest'],
                                                ['tiny.png', 'rleview', 'TINY.TGA', 'nearest'],
                                                ['tall.png', 'rleview', 'TALL.TGA', 'eye']]) {
      const source = path.join(work, file);
      const plain = path.join(work, 'native_none.tga'), prepared = path.join(work, 'native_prepared.tga');
      spawnSync(vgapc, ['prepare', '--halftone', 'none', program, source, plain]);
      const p = spawnSync(vgapc, ['prepare', '--halftone', method, program, source, prepared], { encoding: 'utf8' });
      check(p.status === 0, 'native prepare of ' + file + ': ' + p.stderr.trim());
      const n = native([program, 'native_prepared.tga']);
      // The page's file with no halftoning, then with the same as native's.
      await page.check('#program-' + program);
      await page.selectOption('#halftone', 'none');
      await dropFile(file, fs.readFileSync(source), new RegExp('^' + file + ' prepared for'));
      const pagePlain = path.join(work, 'page_none.tga');
      fs.writeFileSync(pagePlain, Buffer.from(await page.evaluate((d) => Array.from(window.vgapcPage.readFile(d)), dos)));
      await page.selectOption('#halftone', method === 'eye' ? 'diffusion' : method);
      await dropFile(file, fs.readFileSync(source), new RegExp('^' + file + ' prepared for'));
      const said = await page.textContent('#status');
      check(/^\S+ prepared for [A-Z]+: \d+ x \d+ fitted to \d+ x \d+, halftoning \w+; \S+ is in C:\\$/.test(said) &&
            said.startsWith(file + ' prepared for ' + program.toUpperCase() + ': '),
            file + ': the page says what it did in one line: ' + said);
      check(await page.inputValue('#args') === dos, file + ': ' + dos + ' is on the command line');
      if (method === 'eye') {
        // Its progress shows while the page goes on painting.
        await page.click('#eye');
        await page.waitForFunction(() => /for the eye: \d+ %/.test(document.getElementById('status').textContent));
        const paints = await page.evaluate(() => new Promise((resolve) => {
          let n = 0;
          const from = performance.now();
          (function paint() {
            if (!window.vgapcPage.searching) resolve(n / ((performance.now() - from) / 1000));
            else { n++; requestAnimationFrame(paint); }
          })();
        }));
        check(/halftoned for the eye/.test(await page.textContent('#status')) && paints > 20,
              `${file}: the eye's search ran with its progress shown, the page painting ${paints.toFixed(1)} ` +
              'times a second: ' + await page.textContent('#status'));
      }
      await start(program);
      if (program === 'rleview') {
        await untilVirtual(0.5);
        await page.keyboard.press('Enter');
      }
      await page.waitForFunction(() => / 320x(200|400) /.test(document.getElementById('title').textContent));
      // HUEBLEND's picture is taken once its fade-in is over: natively the
      // key comes a second after it, and its fade-out (2.3 s) ends the run.
      await untilVirtual(program === 'hueblend' ? n.virt - 2 : (await virtualSeconds()) + 1);
      const shownPng = path.join(work, 'page_' + method + '_' + file);
      writeDataUrl((await page.evaluate(() => window.vgapcPage.pictures())).perceived, shownPng);
      await enterUntilEnded();
      const e = meanCiede(shownPng, n.png), r = meanCiede(pagePlain, plain);
      check(typeof e === 'number' && e < 1.0,
            `${file} for ${program.toUpperCase()}, halftoning ${method}: the perceived picture of the page's file is ` +
            `${e.toFixed ? e.toFixed(3) : e} mean CIEDE2000 from native prepare's; the files without halftoning ` +
            `differ by ${r.toFixed ? r.toFixed(3) : r}`);
    }
    await page.selectOption('#halftone', 'diffusion');
  }

  // Several files at once: each is said, they queue, a name that shortens
  // like one on C: gets the next short name, and a slideshow shows them one
  // after another, a key going on to the next.
  {
    const small = rlePicture();
    await page.check('#program-rleview');
    await page.evaluate((b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const dt = new DataTransfer();
      for (const name of ['hb_logo_1024x768.tga', 'hb_logo_640x400.tga', 'hb_logo_320x200.tga'])
        dt.items.add(new File([bytes], name));
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, small.toString('base64'));
    await page.waitForFunction(() => /320x200/.test(document.getElementById('status').textContent));
    const said = await page.textContent('#status');
    const queue = await page.evaluate(() => window.vgapcPage.queue);
    check(['HB_LOGO_.TGA', 'HB_LOG~2.TGA', 'HB_LOG~3.TGA'].every((q) => queue.includes(q)) &&
          said.includes('hb_logo_640x400.tga is HB_LOG~2.TGA in C:\\, since HB_LOGO_.TGA holds hb_logo_1024x768.tga') &&
          said.includes('HB_LOGO_.TGA is in C:\\') && await page.inputValue('#args') === 'HB_LOGO_.TGA',
          'three files dropped together queue under their own short names, each said: ' + said);
    check(await page.textContent('#chosen') === '3 files', 'the chooser\'s label tells what was given last: ' +
          await page.textContent('#chosen'));
    await page.check('#slideshow');
    const before = await page.evaluate(() => window.vgapcPage.runs);
    const shows = [];
    await page.click('#run');
    while (shows.length < 3) {
      await page.waitForFunction((n) => window.vgapcPage.runs > n && window.vgapcPage.running, before + shows.length);
      shows.push(await page.inputValue('#args'));
      await enterUntilEnded();
    }
    await page.waitForFunction(() => !window.vgapcPage.running);
    check(shows.join(' ') === 'HB_LOGO_.TGA HB_LOG~2.TGA HB_LOG~3.TGA' &&
          await page.evaluate(() => !window.vgapcPage.running),
          'the slideshow showed each in turn: ' + shows.join(' '));
    await page.uncheck('#slideshow');
  }

  // A phone: a 390 x 844 touch screen runs RLEVIEW to its picture and back
  // with taps alone (the file chooser, the program, Run, the monitor).
  {
    const n = native(['rleview', 'RUNS.TGA']);
    const phoneContext = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true,
                                                    isMobile: true, deviceScaleFactor: 3 });
    const phone = await phoneContext.newPage();
    await openSite(phone, 'phone');
    check(await phone.isVisible('#keyrow') &&
          await phone.evaluate(() => document.documentElement.scrollWidth <= 390),
          'phone: the key row shows, and the page fits the screen\'s width');
    const [chooser] = await Promise.all([phone.waitForEvent('filechooser'), phone.tap('#file-label')]);
    await chooser.setFiles(path.join(work, 'RUNS.TGA'));
    await phone.waitForFunction(() => /RUNS.TGA is in C:/.test(document.getElementById('status').textContent));
    await phone.tap('label:has(#program-rleview)');
    await phone.tap('#run');
    await phone.waitForFunction(() => /Press Any Key/.test(document.getElementById('text').textContent));
    await phone.tap('#screen');
    await phone.waitForFunction(() => /320x200/.test(document.getElementById('title').textContent));
    const at = await phone.evaluate(() => window.vgapcPage.virtualSeconds());
    await phone.waitForFunction((s) => window.vgapcPage.virtualSeconds() >= s, at + 1);
    const file = path.join(work, 'phone_page.png');
    writeDataUrl((await phone.evaluate(() => window.vgapcPage.pictures())).perceived, file);
    const d = differingPixels(file, n.png);
    await phone.screenshot({ path: path.join(work, 'phone.png') });
    await phone.tap('#screen');
    await phone.waitForFunction(() => !window.vgapcPage.running);
    const status = await phone.evaluate(() => window.vgapcPage.exitStatus);
    check(d === '0' && status === n.status,
          `phone: taps alone show RLEVIEW's picture (${d} pixels differ from native) and end it with exit code ${status}`);
    await phoneContext.close();
  }

  // The site stays small: under 400 KB without the sample beside it.
  const bytes = fs.readdirSync(site).filter((f) => f !== 'LOGO.TGA')
    .reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
  check(bytes < 400000, `the site is ${bytes} bytes without the sample`);
  check(outside.length === 0, 'nothing was fetched from outside the site' +
        (outside.length ? ': ' + outside.join(' ') : ''));
  await page.screenshot({ path: path.join(work, 'page.png') });
  await browser.close();
  server.close();
}

main().then(() => {
  console.log(failures ? failures + ' checks FAILED' : 'all checks passed');
  process.exit(failures ? 1 : 0);
}, (e) => {
  console.error(e);
  process.exit(1);
});
