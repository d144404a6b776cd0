// start.js - starts pavo in the page: the query becomes its command line (?saver, ?delay=USEC
// are --saver and --delay=USEC), and the one line it says, or that it ended, is shown; then
// loads pavo.js, which says in the line if it cannot be had.
'use strict';

// What the query asks for, in the page's own words: {args} for pavo's command line, or {line}
// to show instead of starting it (help, or a query refused, naming what was typed).
function readQuery(search) {
  const escape = (text) => text.replace(/[\x00-\x1f\x7f]/g, (c) => {
    if (c === '\n') return '\\n';
    if (c === '\t') return '\\t';
    return '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0');
  });
  const help = 'pavo in a page: as it is, the animation (Pause stops it, Page Up and Page Down change ' +
               'its speed, Esc ends it); ?saver, a screensaver that any key, click, touch or move ends; ' +
               '?saver&delay=USEC, with USEC microseconds between frames (0 to 1000000); ?version.';
  const takes = 'it takes ?saver, ?saver&delay=USEC, ?help and ?version';
  const seen = new Map();
  for (const [name, value] of new URLSearchParams(search)) {
    const typed = '?' + escape(name) + (value === '' ? '' : '=' + escape(value));
    if (!['saver', 'delay', 'help', 'version'].includes(name)) return {line: `pavo: ${typed} is not in pavo's query: ${takes}`};
    if (name !== 'delay' && value !== '') return {line: `pavo: ?${name} takes no value, got '${typed}'`};
    if (name === 'delay' && !(/^[0-9]{1,7}$/.test(value) && Number(value) <= 1000000)) {
      return {line: `pavo: ?delay= wants the time between frames in microseconds, 0 to 1000000, got '${escape(value)}'`};
    }
    seen.set(name, value);
  }
  if (seen.has('help')) return {line: help};
  if (seen.has('delay') && !seen.has('saver')) {
    return {line: 'pavo: ?delay= goes only with ?saver, as in ?saver&delay=' + seen.get('delay')};
  }
  return {args: [...seen].map(([name, value]) => (value === '' ? `--${name}` : `--${name}=${value}`))};
}

var Module = (() => {
  const line = document.getElementById('line');
  const canvas = document.getElementById('pavo');
  let said = '';
  const show = (text) => {
    canvas.hidden = true;
    line.textContent = text;
    line.hidden = false;
  };
  const cannotLoad = () => show(location.protocol === 'file:'
    ? 'pavo cannot load its pavo.wasm from a file here: serve the folder over HTTP, and open it from there.'
    : 'pavo could not start: ' + (said !== '' ? said : 'its pavo.wasm did not load.'));
  const query = readQuery(location.search);
  if (query.line !== undefined) {
    show(query.line);
    return {arguments: [], noInitialRun: true, instantiateWasm: () => ({})};
  }
  let printed = '';
  return {
    arguments: query.args,
    print: (text) => {
      console.log(text);
      printed += text + '\n';
    },
    printErr: (text) => {
      console.error(text);
      if (text.trim() !== '') said = text;
    },
    onExit: (status) => {
      if (status === 0) {
        show(printed !== '' ? printed.trim() : 'pavo ended. Reload the page to start it again.');
      } else {
        show(said !== '' ? said : `pavo ended with status ${status}.`);
      }
    },
    // The module is fetched here, so that a .wasm that cannot be had (from a file: page, in
    // most browsers) is said in the line rather than lost in a promise nothing catches.
    instantiateWasm: (imports, receive) => {
      fetch('pavo.wasm')
        .then((response) => {
          if (!response.ok) throw new Error(`pavo.wasm: ${response.status}`);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => receive(result.instance, result.module), cannotLoad);
      return {};
    },
    // An abort once running is no failure to load: its own words, or that memory ran out.
    onAbort: (what) => (Module.calledRun ? show('pavo stopped: ' + (said !== '' ? said : String(what ?? 'it ran out of memory')))
                                         : cannotLoad()),
  };
})();

// Emscripten ends a program by throwing its ExitStatus up through whatever called it: at a
// normal end, the page's own code, which then reports it uncaught. It is the end, not an error.
const isExit = (thrown) => thrown !== null && typeof thrown === 'object' && thrown.name === 'ExitStatus';
window.addEventListener('error', (event) => {
  if (isExit(event.error)) event.preventDefault();
});
window.addEventListener('unhandledrejection', (event) => {
  if (isExit(event.reason)) event.preventDefault();
});

// Kept for opening again without the server (sw.js); a page from a file has no worker.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

{
  const script = document.createElement('script');
  script.src = 'pavo.js';
  script.onerror = () => {
    document.getElementById('pavo').hidden = true;
    const line = document.getElementById('line');
    line.textContent = 'pavo could not start: its pavo.js did not load.';
    line.hidden = false;
  };
  document.body.appendChild(script);
}
