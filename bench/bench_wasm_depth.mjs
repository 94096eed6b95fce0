// How deep the engine's own stack lets the WebAssembly translator nest, per nested form, where
// the package runs: Node's main thread, and a page's main thread and a module Web Worker in
// headless Chromium. Each form is searched with a budget far beyond the engine's, so that the
// engine, not the budget, is what stops it; the package's budgets (levelBudget()) are printed
// beside them. The README's table of depths comes from here.
//
//   node bench/bench_wasm_depth.mjs build-wasm [/usr/bin/chromium]
//
// Exits with 0 when it measured, 1 when it could not, 2 when called wrongly.
import {readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const [buildDir, chromium] = process.argv.slice(2);
if (!buildDir) {
    console.error('usage: node bench/bench_wasm_depth.mjs WASM_BUILD_DIR [CHROMIUM]');
    process.exit(2);
}
const lib = join(resolve(buildDir), 'lib');
const {nestings} = JSON.parse(readFileSync(join(buildDir, 'js', 'translatorcases.json'), 'utf8'));

// Runs in every environment, as the text of a module: the deepest depth of each form that
// translates, with the budget out of the way.
const probe = `
export async function probe(v, nestings) {
    await v.ready({levelBudget: 100000});
    const build = (f, d) => {
        let text = f.prefix;
        for (let i = 0; i < d; ++i) text += f.opening.replaceAll('%1', String(i));
        return text + f.innermost + f.closing.repeat(d) + f.suffix;
    };
    const deepest = {};
    for (const form of nestings) {
        let low = 1, high = 20000;
        while (high - low > 1) {
            const middle = (low + high) >> 1;
            if (v.translateDetailed(build(form, middle)).ok) low = middle;
            else high = middle;
        }
        deepest[form.name] = low;
    }
    return deepest;
}`;
const probeUrl = 'data:text/javascript,' + encodeURIComponent(probe);

const results = {};
{
    const v = await import(pathToFileURL(join(lib, 'index.js')).href);
    const {probe: run} = await import(probeUrl);
    results['Node main thread'] = await run(v, nestings);
    const fresh = await import(pathToFileURL(join(lib, 'index.js')).href + '?budget');
    await fresh.ready();
    results['Node main thread'].budget = fresh.levelBudget();
}

if (chromium) {
    const require = createRequire(join(dirname(fileURLToPath(import.meta.url)), '..', 'js',
        'node_modules', 'index.js'));
    const puppeteer = require('puppeteer-core');
    const page = `<!DOCTYPE html><script type="module">
const nestings = ${JSON.stringify(nestings)};
const {probe} = await import('/probe.js');
const v = await import('/lib/index.js');
const inPage = await probe(v, nestings);
const budget = await import('/lib/index.js?budget').then(async (b) => { await b.ready(); return b.levelBudget(); });
const worker = new Worker('/worker.js', {type: 'module'});
worker.postMessage(nestings);
const inWorker = await new Promise((r) => { worker.onmessage = (e) => r(e.data); });
window.done = {page: {...inPage, budget}, worker: inWorker};
</script>`;
    const worker = `import {probe} from '/probe.js';
onmessage = async (e) => {
    const v = await import('/lib/index.js');
    const deepest = await probe(v, e.data);
    const b = await import('/lib/index.js?budget'); await b.ready();
    postMessage({...deepest, budget: b.levelBudget()});
};`;
    const server = createServer((request, response) => {
        const path = new URL(request.url, 'http://127.0.0.1').pathname;
        const bodies = {'/': [page, 'text/html'], '/probe.js': [probe, 'text/javascript'],
            '/worker.js': [worker, 'text/javascript']};
        if (bodies[path]) {
            response.writeHead(200, {'content-type': bodies[path][1]});
            return response.end(bodies[path][0]);
        }
        try {
            const body = readFileSync(join(lib, path.replace(/^\/lib\//, '')));
            response.writeHead(200, {'content-type': path.endsWith('.wasm') ? 'application/wasm' : 'text/javascript'});
            response.end(body);
        } catch {
            response.writeHead(404);
            response.end();
        }
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    const browser = await puppeteer.launch({executablePath: chromium, headless: true,
        args: ['--no-sandbox', '--disable-gpu']});
    try {
        const tab = await browser.newPage();
        await tab.goto(`http://127.0.0.1:${server.address().port}/`);
        await tab.waitForFunction(() => window.done, {timeout: 300000});
        const done = await tab.evaluate(() => window.done);
        results[`page, ${await browser.version()}`] = done.page;
        results['module Web Worker'] = done.worker;
    } finally {
        await browser.close();
        server.close();
    }
}

console.log('The deepest input of each form that translates, in levels (the budget counts nested');
console.log('constructs; some forms open two a level):');
console.table(results);
