// The page's side of the wasm: what the C++ code of web/ imports.
mergeInto(LibraryManager.library, {
  // The run time asks for its caller's address on every file call; the
  // answer is needed only when the call fails, and then code_offset.cpp
  // reads it from the stack (web_call_site). Here it costs nothing.
  emscripten_return_address__deps: [],
  emscripten_return_address: function(level) {
    return 0;
  },

  // The module offset of the call site in the wasm frame `depth` levels
  // above the caller (0 is the caller itself), or 0; for the tests, which
  // find where their own steps lie with it.
  web_call_site: function(depth) {
    var limit = Error.stackTraceLimit;
    Error.stackTraceLimit = depth + 32;
    var stack = new Error().stack;
    Error.stackTraceLimit = limit;
    var re = /wasm-function\[\d+\]:(0x[0-9a-f]+)/;
    var frames = stack.split('\n').filter(function(line) {
      return re.test(line);
    });
    return depth < frames.length ? +re.exec(frames[depth])[1] : 0;
  },

  // The module offset of the call site in the first wasm frame above the
  // caller whose function is none of `count` function pointers at
  // `runtime`, or 0. An exported wasm function's name is its index.
  web_error_site: function(runtime, count) {
    var skip = {};
    for (var i = 0; i < count; i++) {
      var f = wasmTable.get(HEAP32[(runtime >> 2) + i]);
      if (f) skip[f.name] = true;
    }
    var limit = Error.stackTraceLimit;
    Error.stackTraceLimit = 64;
    var stack = new Error().stack;
    Error.stackTraceLimit = limit;
    var re = /wasm-function\[(\d+)\]:(0x[0-9a-f]+)/;
    var lines = stack.split('\n');
    for (var j = 0; j < lines.length; j++) {
      var m = re.exec(lines[j]);
      if (m && !skip[m[1]]) return +m[2];
    }
    return 0;
  },

  // The page (page.js) sets Module.page to the object that takes these.
  web_show: function(rgba, width, height) {
    Module.page.show(HEAPU8.subarray(rgba, rgba + width * height * 4),
                     width, height);
  },
  web_title: function(text) {
    Module.page.title(UTF8ToString(text));
  },
  web_text: function(text) {
    Module.page.text(UTF8ToString(text));
  },
  // A line of vgapc's own, as native vgapc writes on standard error; "" when
  // there is none.
  web_note: function(text) {
    Module.page.note(UTF8ToString(text));
  },
  // Both views, perceived and raw, as the page shows them now.
  web_views: function(perceived, pw, ph, raw, rw, rh) {
    Module.page.views(HEAPU8.slice(perceived, perceived + pw * ph * 4), pw, ph,
                      HEAPU8.slice(raw, raw + rw * rh * 4), rw, rh);
  },
  // The next key typed on the page: its name into `name`, and 1 if Ctrl
  // was held, 0 if not, or -1 when no key waits.
  web_next_key: function(name, size) {
    var k = Module.page.nextKey();
    if (!k) return -1;
    stringToUTF8(k.key, name, size);
    return k.ctrl ? 1 : 0;
  },
  // The pace the page asks for: virtual seconds a wall second, 0 for
  // unlimited.
  web_speed: function() {
    return Module.page.speed();
  },
  // Waits for the browser's next paint; a hidden page paints none, so a
  // timer wakes the run as well.
  web_next_paint__deps: ['$Asyncify'],
  web_next_paint: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      var woken = false;
      var wake = function() {
        if (woken) return;
        woken = true;
        wakeUp();
      };
      requestAnimationFrame(wake);
      setTimeout(wake, 100);
    });
  },
  // Requests from the page since the last call, as bits (run.cpp).
  web_requests: function() {
    return Module.page.requests();
  },
});
