// start.js - starts pavo in the page: the query becomes its command line (?saver, ?delay=USEC
// are --saver and --delay=USEC), and the one line it says, or that it ended, is shown; then
// loads pavo.js, which says in the line if it cannot be had.
'use strict';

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
    ? 'pavo cannot load its pavo.wasm from a file here: serve the folder (bash scripts/web.sh), and open it from there.'
    : 'pavo could not start: ' + (said !== '' ? said : 'its pavo.wasm did not load.'));
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search)) {
    args.push(value === '' ? `--${name}` : `--${name}=${value}`);
  }
  return {
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      if (text.trim() !== '') said = text;
    },
    onExit: (status) => {
      if (status === 0) {
        show('pavo ended. Reload the page to start it again.');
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
