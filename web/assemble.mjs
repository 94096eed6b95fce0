// Writes the page into the build folder as one file: its style, the translator's JavaScript and
// the module's bytes inline, so that it works from file:// and from any static server, offline.
//
// node assemble.mjs WEB_SOURCE_DIR CORE_JS WASM_FILE OUTPUT_HTML
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [source, coreFile, wasmFile, output] = process.argv.slice(2);
const read = (file) => readFileSync(file, 'utf8');
const script = [
    '"use strict";',
    '(function () {',
    `const wasmBase64 = "${readFileSync(wasmFile).toString('base64')}";`,
    read(coreFile),
    read(join(source, 'page.js')),
    '})();',
].join('\n');
const page = read(join(source, 'index.html'))
    .replace('/*@PAGE_CSS@*/', () => read(join(source, 'page.css')))
    .replace('/*@PAGE_SCRIPT@*/', () => script.replaceAll('</script', '<\\/script'));
writeFileSync(output, page);
