// The page around the emulated PC (vgapc.js, vgapc.wasm): picks the
// program and the pictures, puts them into the emulated C:\ (preparing a
// photo for the program on the way), runs the program on the canvas at the
// pace chosen (real time by default), one picture or all of them in turn,
// and passes keys and taps on.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const context = canvas.getContext('2d');
  const programs = { hueblend: 'HUEBLEND', rleview: 'RLEVIEW', colchart: 'COLCHART' };
  // Requests to the run (web/run.h).
  const kToggleView = 1, kViews = 2, kSpeed = 4;

  let vgapc = null;        // the wasm module
  let running = false;
  let keys = [];           // typed, not yet taken by the run
  let requests = 0;
  let viewsWanted = [];    // resolvers waiting for both views
  let image = null;        // the canvas's pixels
  let rawView = false;
  let lastStatus = null;
  let runs = 0;            // runs started on this page
  let shown = 0;           // pictures put on the canvas
  let paceBack = '1';      // the pace F10 returns to from unlimited
  let lastRun = null;      // the program and picture of the last run
  // The pictures in C:\ in the order given, and what each DOS name holds.
  const queue = [];
  const onDrive = new Map();  // DOS name -> the name it was given under

  const program = () => document.querySelector('input[name=program]:checked').value;
  // `again`: whether the photo prepared last is prepared again for it.
  function setProgram(name, again = true) {
    $('program-' + name).checked = true;
    programChanged(again);
  }

  function setStatus(text) { $('status').textContent = text; }
  // vgapc's own lines, as native vgapc writes on standard error.
  function setNote(text) {
    $('note').textContent = text;
    $('note').hidden = !text;
  }

  // A file name as DOS takes it: 8.3, upper case, characters DOS allows.
  const clean = (s, n) =>
    s.toUpperCase().replace(/[^A-Z0-9_\-!#$%&'()@^`{}~]/g, '').slice(0, n);
  function splitName(name) {
    const base = name.replace(/^.*[\\/]/, '');
    const dot = base.lastIndexOf('.');
    return { stem: dot > 0 ? base.slice(0, dot) : base,
             ext: dot > 0 ? base.slice(dot + 1) : '' };
  }
  function dosName(name, ext) {
    const parts = splitName(name);
    const stem = clean(parts.stem, 8) || 'PICTURE';
    const e = clean(ext === undefined ? parts.ext : ext, 3);
    return e ? stem + '.' + e : stem;
  }
  // The name on C:\ for a file given as `given`: its own short name, or,
  // when that holds a file given under another name, the first free
  // STEM~2.EXT, STEM~3.EXT, ... as DOS makes short names.
  function driveName(given, ext) {
    const first = dosName(given, ext);
    if (!onDrive.has(first) || onDrive.get(first) === given) return first;
    const dot = first.indexOf('.');
    const stem = dot < 0 ? first : first.slice(0, dot);
    const tail = dot < 0 ? '' : first.slice(dot);
    for (let n = 2; ; n++) {
      const mark = '~' + n;
      const name = stem.slice(0, 8 - mark.length) + mark + tail;
      if (!onDrive.has(name) || onDrive.get(name) === given) return name;
    }
  }

  function defaultArgs() {
    return program() === 'colchart' ? '' : ($('queue').value || '');
  }

  function programChanged(again = true) {
    $('prompt').textContent = 'C:\\>' + programs[program()];
    $('args').value = defaultArgs();
    // The photo last prepared, when chosen, is prepared again for the other
    // viewer, whose form differs.
    const p = prepared;
    if (again && p && !running && !searching && program() !== 'colchart' && p.program !== program() &&
        $('queue').value === p.dos)
      taking = taking.then(async () => {
        const said = await prepare(p.file, p.bytes, $('halftone').value);
        if (said) setStatus(said);
      }).catch((e) => setStatus(p.file.name + ' could not be prepared: ' + e.message));
  }

  function showQueue() {
    const select = $('queue');
    const chosen = select.value;
    select.textContent = '';
    queue.forEach((name, i) => {
      const o = document.createElement('option');
      o.value = name;
      o.textContent = (i + 1) + '. ' + name + (onDrive.get(name) !== name
        ? ' (' + onDrive.get(name) + ')' : '');
      select.appendChild(o);
    });
    if (queue.includes(chosen)) select.value = chosen;
    select.disabled = queue.length === 0;
    $('slideshow').disabled = queue.length < 2;
  }

  function choose(name) {
    $('queue').value = name;
    $('args').value = defaultArgs();
  }

  // Bytes into C:\ under the short name for `given`; the same name given
  // again replaces its file. Returns the words that say where it went.
  function putBytes(given, bytes) {
    const dos = driveName(given);
    vgapc.FS.writeFile('/C/' + dos, bytes);
    return place(given, dos, dosName(given)) + ' (' + bytes.length + ' bytes)';
  }
  // `plain` is the name `given` shortens to.
  let placed = [];  // the names given in the batch being taken
  function place(given, dos, plain) {
    const holder = onDrive.get(plain);
    onDrive.set(dos, given);
    placed.push(dos);
    if (!queue.includes(dos)) queue.push(dos);
    showQueue();
    choose(dos);
    $('drop').hidden = true;
    if (dos === plain) return dos + ' is in C:\\';
    return given + ' is ' + dos + ' in C:\\, since ' + plain + ' holds ' + holder;
  }

  // A picture into C:\, as the tests and the sample give it.
  function putPicture(name, bytes) {
    setStatus(putBytes(name, bytes));
  }

  // Formats the browser decodes and `vgapc prepare` would make into a TGA;
  // anything else goes in as it is, for the check before the run to judge.
  function isPhoto(b) {
    const starts = (s, at = 0) => [...s].every((c, i) => b[at + i] === c.charCodeAt(0));
    return starts('\x89PNG\r\n\x1a\n') || starts('\xff\xd8\xff') ||
      starts('GIF87a') || starts('GIF89a') || starts('BM') ||
      (starts('RIFF') && starts('WEBP', 8));
  }

  // A photo made into the chosen program's form, as `vgapc prepare` does:
  // the browser decodes it (its orientation applied); vgapc's fitting,
  // halftoning and writer make the file, after a resampling as vgapc's.
  // Returns what was done in words, or null if the browser cannot decode
  // it. The eye's search is only begun (eyeSearch goes on with it).
  async function prepare(file, bytes, method, name = program()) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes]), { imageOrientation: 'from-image' });
    } catch (e) {
      return null;
    }
    const w = bitmap.width, h = bitmap.height;
    const out = vgapc._malloc(40);
    const ok = vgapc.ccall('web_prepare_layout', 'number',
                           ['string', 'string', 'number', 'number', 'number', 'number'],
                           [name, method, w, h, 0, out]) === 0;
    const l = Array.from(vgapc.HEAP32.subarray(out >> 2, (out >> 2) + 10));
    vgapc._free(out);
    if (!ok) return null;
    const [fw, fh, sx, sy, sw, sh] = l;
    // The part shown, at its own size: the wasm resamples it in linear light.
    const c = document.createElement('canvas');
    c.width = sw;
    c.height = sh;
    const ctx = c.getContext('2d');
    // Transparent parts show black, as the bars do.
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, sw, sh);
    ctx.drawImage(bitmap, sx, sy, sw, sh, 0, 0, sw, sh);
    bitmap.close();
    const rgba = ctx.getImageData(0, 0, sw, sh).data;
    const dos = driveName(file.name, 'TGA');
    const at = vgapc._malloc(rgba.length);
    vgapc.HEAPU8.set(rgba, at);
    const status = vgapc.ccall('web_prepare', 'number',
      ['string', 'string', 'number', 'number', 'number', 'number', 'number', 'number', 'string'],
      [name, method, at, sw, sh, 0, w, h, '/C/' + dos]);
    vgapc._free(at);
    if (status !== 0)
      return file.name + ': ' + vgapc.UTF8ToString(vgapc._web_prepare_error());
    if (method === 'eye') return dos;
    const where = place(file.name, dos, dosName(file.name, 'TGA'));
    prepared = { file, bytes, program: name, dos };
    $('eye').hidden = false;
    $('eye').textContent = 'Halftone ' + dos + ' for the eye';
    return file.name + ' prepared for ' + programs[name] + ': ' + w + ' x ' + h +
      ' fitted to ' + fw + ' x ' + fh + ', halftoning ' + method + '; ' + where;
  }

  // The eye's search for the last picture prepared, in slices between
  // which the page draws and takes input; Run gives it up.
  let prepared = null;
  let searching = false;
  async function eyeSearch() {
    if (!prepared || searching || running) return;
    const p = prepared;
    const dos = await prepare(p.file, p.bytes, 'eye', p.program);
    if (dos !== p.dos) {
      setStatus(dos || p.file.name + ': the browser cannot decode it');
      return;
    }
    searching = true;
    $('eye').disabled = true;
    const bar = $('eye-progress');
    bar.hidden = false;
    let done = 0;
    while (searching && (done = vgapc._web_halftone_step()) >= 0 && done <= 1) {
      bar.value = done;
      setStatus('Halftoning ' + dos + ' for the eye: ' + Math.floor(done * 100) + ' %');
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    bar.hidden = true;
    $('eye').disabled = false;
    if (!searching) return;
    searching = false;
    setStatus(done === 2 ? p.file.name + ' halftoned for the eye: ' + dos + ' for ' +
                           programs[p.program] + ' replaced'
                         : p.file.name + ': ' + vgapc.UTF8ToString(vgapc._web_prepare_error()));
  }
  function stopSearch() {
    if (!searching) return;
    searching = false;
    vgapc._web_halftone_cancel();
    setStatus('The search for the eye was given up; the quick halftoning stays');
  }

  // One file given: a photo is prepared, anything else goes in as it is.
  async function takeFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (isPhoto(bytes)) {
      if (program() === 'colchart') setProgram('hueblend', false);
      const said = await prepare(file, bytes, $('halftone').value);
      if (said) return said;
      return putBytes(file.name, bytes) + ', as it is: the browser cannot decode it';
    }
    return putBytes(file.name, bytes);
  }

  // Files given while a program runs wait for its end, so that the run
  // never sees its files change; several given together go in one after
  // another, each said.
  let pending = [];
  let taking = Promise.resolve();
  function putFiles(files) {
    files = Array.from(files);
    if (!files.length || !vgapc) return;
    if (running) {
      pending.push(...files);
      setStatus(files.map((f) => f.name).join(', ') + ' go' + (files.length > 1 ? '' : 'es') +
                ' into C:\\ when the program ends');
      return;
    }
    taking = taking.then(async () => {
      const said = [];
      placed = [];
      for (const f of files) said.push(await takeFile(f));
      // The first of a batch is the one to run first.
      if (placed.length > 1) choose(placed[0]);
      setStatus(said.join('. '));
      $('file').value = '';
      $('chosen').textContent = files.length === 1 ? files[0].name : files.length + ' files';
    }).catch((e) => setStatus('A file could not be taken: ' + e.message));
    return taking;
  }

  // The sample comes with the site, beside the page.
  async function putSample() {
    const response = await fetch('LOGO.TGA');
    if (!response.ok) {
      setStatus('The sample is not on this site.');
      return;
    }
    putPicture('LOGO.TGA', new Uint8Array(await response.arrayBuffer()));
    $('chosen').textContent = 'the sample';
    if (program() === 'colchart') setProgram('hueblend');
  }

  function enableRunControls(on) {
    $('run').disabled = on;
    document.querySelectorAll('input[name=program]').forEach((r) => { r.disabled = on; });
    $('break').disabled = !on;
    $('view').disabled = false;
    $('save').disabled = false;
  }

  // The picture a command line names: its first word.
  const pictureOf = (args) => (args.trim().split(/\s+/)[0] || '');

  async function runOnce() {
    stopSearch();
    running = true;
    runs++;
    lastStatus = null;
    keys = [];
    // A run starts on the perceived picture; the view chosen stays.
    requests = rawView ? kToggleView : 0;
    $('text').textContent = '';
    setNote('');
    $('drop').hidden = true;
    enableRunControls(true);
    const name = program();
    lastRun = { program: name, picture: pictureOf($('args').value) };
    setStatus(programs[name] + ' is running');
    if (!isTextField(document.activeElement)) $('screen').focus();
    const status = await vgapc.ccall('web_run', 'number', ['string', 'string'],
                                     [name, $('args').value], { async: true });
    running = false;
    lastStatus = status;
    enableRunControls(false);
    const end = status < 0 ? programs[name] + ' did not start'
                           : programs[name] + ' ended with exit code ' + status;
    page.title(end);
    setStatus(end);
    if (pending.length) {
      const files = pending;
      pending = [];
      await putFiles(files);
      setStatus(end + '; ' + $('status').textContent);
    }
    return status;
  }

  // Run: the picture on the command line; in a slideshow each picture of
  // the queue from the chosen one on, the next as the one before ends
  // (any key ends a picture; Ctrl-Break ends the show).
  async function run() {
    if (running || !vgapc) return;
    const show = $('slideshow').checked && !$('slideshow').disabled && program() !== 'colchart';
    let status = await runOnce();
    while (show && status === 0) {
      const next = queue.indexOf($('queue').value) + 1;
      if (next <= 0 || next >= queue.length) break;
      choose(queue[next]);
      status = await runOnce();
    }
  }

  // Both views, perceived and raw, as PNG data URLs.
  function pictures() {
    return new Promise((resolve) => {
      viewsWanted.push(resolve);
      if (running) requests |= kViews;
      else vgapc._web_hand_views();
    });
  }

  function pngOf(rgba, width, height) {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    const ctx = c.getContext('2d');
    const data = ctx.createImageData(width, height);
    data.data.set(rgba);
    ctx.putImageData(data, 0, 0);
    return c.toDataURL('image/png');
  }

  function download(url, name) {
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.click();
  }

  // The files are named after the program and the picture of the run that
  // showed them: vgapc_hueblend_logo_perceived.png.
  function downloadStem() {
    if (!lastRun) return null;
    const picture = splitName(lastRun.picture.replace(/^.*\\/, '')).stem.toLowerCase();
    return 'vgapc_' + lastRun.program + (picture ? '_' + picture : '');
  }

  async function save() {
    const p = await pictures();
    const stem = downloadStem();
    if (!p || !stem) {
      setStatus('No picture shown yet to save');
      return;
    }
    download(p.perceived, stem + '_perceived.png');
    download(p.raw, stem + '_raw.png');
    setStatus('Saved ' + stem + '_perceived.png and ' + stem + '_raw.png');
  }

  // The speed chosen tells the run at its next frame.
  function speedChanged() {
    if ($('speed').value !== 'max') paceBack = $('speed').value;
    if (running) requests |= kSpeed;
  }

  // F10: unlimited, or back to the pace chosen before.
  function toggleSpeed() {
    $('speed').value = $('speed').value === 'max' ? paceBack : 'max';
    speedChanged();
  }

  function toggleView() {
    rawView = !rawView;
    $('view').textContent = rawView ? 'Perceived picture (F11)'
                                    : 'Raw frames (F11)';
    if (running) requests |= kToggleView;
  }

  // What the wasm calls (web/library.js).
  const page = {
    show(rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height || !image) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
      }
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      shown++;
    },
    views(perceived, pw, ph, raw, rw, rh) {
      const wanted = viewsWanted;
      viewsWanted = [];
      if (!wanted.length || !pw || !rw) {
        wanted.forEach((resolve) => resolve(null));
        return;
      }
      const p = { perceived: pngOf(perceived, pw, ph), raw: pngOf(raw, rw, rh) };
      wanted.forEach((resolve) => resolve(p));
    },
    title(text) {
      $('title').textContent = text;
      document.title = text + ' - vgapc';
    },
    text(t) {
      const pre = $('text');
      pre.textContent += t;
      pre.scrollTop = pre.scrollHeight;
    },
    // Each line of vgapc's own below the one before: the check before the
    // run, the words after a run-time error.
    note(t) {
      if (t) setNote($('note').textContent ? $('note').textContent + '\n' + t : t);
    },
    nextKey() { return keys.shift(); },
    // Virtual seconds a wall second; 0 is unlimited (vgapc's pacer).
    speed() {
      const v = $('speed').value;
      return v === 'max' ? 0 : +v;
    },
    requests() {
      const r = requests;
      requests = 0;
      return r;
    },
  };

  // Keys go to the program whenever it runs and no text field has focus;
  // F10, F11 and F12 stay with the page, as with vgapc's window.
  function isTextField(el) {
    return el && (el.tagName === 'TEXTAREA' ||
      (el.tagName === 'INPUT' && /^(text|search|url|email|number|password)$/.test(el.type)));
  }
  const strike = (key, ctrl = false) => { if (running) keys.push({ key, ctrl }); };
  document.addEventListener('keydown', (e) => {
    if (isTextField(e.target)) return;
    if (e.key === 'F10') {
      if (!e.repeat) toggleSpeed();
    } else if (e.key === 'F11') toggleView();
    else if (e.key === 'F12') save();
    else if (running && !(e.altKey || e.metaKey)) strike(e.key, e.ctrlKey);
    else return;
    e.preventDefault();
  });

  // A tap on the monitor strikes Enter; a mouse click only focuses it.
  const screen = $('screen');
  screen.addEventListener('pointerup', (e) => {
    if (e.pointerType === 'touch' || e.pointerType === 'pen') strike('Enter');
  });

  // The on-screen keys: shown on touch screens, and by the Keys button.
  const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  $('keyrow').hidden = !touch;
  $('keys').addEventListener('click', () => { $('keyrow').hidden = !$('keyrow').hidden; });
  $('keyrow').addEventListener('click', (e) => {
    const b = e.target.closest('button[data-key]');
    if (b) strike(b.dataset.key, b.dataset.ctrl === '1');
  });
  // What is typed into the key row's field goes to the program as typed.
  const typing = $('typing');
  typing.addEventListener('input', () => {
    for (const c of typing.value) strike(c);
    typing.value = '';
  });
  typing.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === 'Backspace' || e.key === 'Escape') {
      strike(e.key);
      e.preventDefault();
    }
  });

  screen.addEventListener('dragover', (e) => {
    e.preventDefault();
    screen.classList.add('dragging');
  });
  screen.addEventListener('dragleave', () => screen.classList.remove('dragging'));
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    screen.classList.remove('dragging');
    putFiles(e.dataTransfer.files);
  });
  $('file').addEventListener('change', () => putFiles($('file').files));
  $('sample').addEventListener('click', putSample);
  $('eye').addEventListener('click', eyeSearch);
  document.querySelectorAll('input[name=program]').forEach((r) =>
    r.addEventListener('change', programChanged));
  $('queue').addEventListener('change', () => { $('args').value = defaultArgs(); });
  $('controls').addEventListener('submit', (e) => {
    e.preventDefault();
    run();
  });
  $('view').addEventListener('click', toggleView);
  $('speed').addEventListener('change', () => {
    speedChanged();
    $('screen').focus();
  });
  $('save').addEventListener('click', save);
  // As Ctrl-Pause typed on the monitor, for keyboards without Pause.
  $('break').addEventListener('click', () => {
    strike('Pause', true);
    $('screen').focus();
  });

  programChanged();
  showQueue();
  createVgapc({ page }).then((module) => {
    vgapc = module;
    vgapc.FS.mkdir('/C');
    setStatus('Ready: choose or drop pictures, then Run');
  });

  // For scripts that drive the page (tests/web): the same paths the
  // buttons take.
  window.vgapcPage = {
    pictures,
    run,
    putPicture,
    get running() { return running; },
    get runs() { return runs; },
    get ready() { return vgapc !== null; },
    get exitStatus() { return lastStatus; },
    get picturesShown() { return shown; },
    get queue() { return queue.slice(); },
    get searching() { return searching; },
    downloadStem,
    readFile(name) { return vgapc.FS.readFile('/C/' + name); },
    virtualSeconds() { return vgapc ? vgapc._web_virtual_seconds() : 0; },
  };
})();
