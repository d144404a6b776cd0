// start.js - starts pavo in the page: the query becomes its command line (?saver, ?delay=USEC
// are --saver and --delay=USEC), and the one line it says, or that it ended, is shown.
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
    onAbort: cannotLoad,
  };
})();
