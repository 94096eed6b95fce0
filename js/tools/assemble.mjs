// Puts the npm package together in the build folder: the ES and CommonJS modules (core.js and
// api.js wrapped by their heads and tails), the deep-input worker, the declarations, the .wasm,
// package.json, the README and the licence.
//
// node assemble.mjs SOURCE_DIR OUTPUT_DIR VERSION WASM_FILE LICENSE_FILE
import {copyFileSync, mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [source, output, version, wasmFile, licenseFile] = process.argv.slice(2);
const read = (name) => readFileSync(join(source, 'src', name), 'utf8');
const banner = `// vantrel ${version}: infix expressions to postfix text. Generated; the source is in js/src.\n`;
const lib = join(output, 'lib');
mkdirSync(lib, {recursive: true});

const withVersion = (text) => text.replaceAll('@VERSION@', version);
const parts = (...names) => names.map(read).join('\n');
writeFileSync(join(lib, 'index.js'),
    banner + withVersion(parts('head.mjs', 'core.js', 'api.js', 'tail.mjs')));
writeFileSync(join(lib, 'index.cjs'),
    withVersion(parts('head.cjs', 'core.js', 'api.js', 'tail.cjs')).replace("'use strict';\n",
        `'use strict';\n${banner}`));
writeFileSync(join(lib, 'deep-worker.cjs'),
    `'use strict';\n${banner}` + parts('core.js', 'deep-worker.cjs'));
writeFileSync(join(lib, 'index.d.ts'), read('index.d.ts'));
writeFileSync(join(lib, 'index.d.cts'), read('index.d.ts'));
copyFileSync(wasmFile, join(lib, 'vantrel.wasm'));

const manifest = JSON.parse(readFileSync(join(source, 'package.template.json'), 'utf8'));
manifest.version = version;
writeFileSync(join(output, 'package.json'), JSON.stringify(manifest, null, 2) + '\n');
copyFileSync(join(source, 'README.md'), join(output, 'README.md'));
copyFileSync(licenseFile, join(output, 'LICENSE'));
