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
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search)) {
    args.push(value === '' ? `--${name}` : `--${name}=${value}`);
  }
  return {
    arguments: args,
    canvas,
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
    onAbort: () => {
      show(location.protocol === 'file:'
        ? 'pavo cannot load its pavo.wasm from a file here: serve the folder (bash scripts/web.sh), and open it from there.'
        : 'pavo could not start: ' + (said !== '' ? said : 'its pavo.wasm did not load.'));
    },
  };
})();
