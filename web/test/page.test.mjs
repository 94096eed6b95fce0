// The page in headless Chromium, from file:// and from a server on 127.0.0.1: typed input,
// Translate, the output, a refused input's reason with its caret, Copy, Help, the keyboard, and
// both colour schemes; and no request leaves the page's own place.
import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {basename, dirname, extname, join} from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

const pagePath = process.env.VANTREL_PAGE;
const require = createRequire(join(process.env.VANTREL_DEV_MODULES, 'index.js'));
const puppeteer = require('puppeteer-core');

let browser;
let server;
let serverOrigin;

before(async () => {
    // The page's own folder, served as any static server would.
    const folder = dirname(pagePath);
    // Besides, the npm package's lib/ under /package/, and a page that imports it.
    const types = {'.html': 'text/html; charset=utf-8', '.htm': 'text/html; charset=utf-8',
        '.js': 'text/javascript', '.wasm': 'application/wasm'};
    server = createServer(async (request, response) => {
        const path = new URL(request.url, 'http://127.0.0.1').pathname;
        try {
            let body;
            if (path === '/package-check.html') body = packageCheckPage;
            else if (path.startsWith('/package/lib/'))
                body = await readFile(join(process.env.VANTREL_PACKAGE_DIR, 'lib', basename(path)));
            else body = await readFile(join(folder, basename(path) || 'index.html'));
            response.writeHead(200, {'content-type': types[extname(path)] || 'text/plain'});
            response.end(body);
        } catch {
            response.writeHead(404);
            response.end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    serverOrigin = `http://127.0.0.1:${server.address().port}`;
    browser = await puppeteer.launch({
        executablePath: process.env.VANTREL_CHROMIUM,
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
    });
});

after(async () => {
    await browser?.close();
    server?.close();
});

// The package's ES module in a page and in a module Worker: loaded with fetch, each with the
// budget of its thread.
const packageCheckPage = `<!DOCTYPE html><script type="module">
const v = await import('/package/lib/index.js');
await v.ready();
const worker = new Worker(URL.createObjectURL(new Blob([\`
    const v = await import(location.origin + '/package/lib/index.js');
    await v.ready();
    postMessage([v.translate('min(a,b)'), v.levelBudget()]);\`], {type: 'text/javascript'})),
    {type: 'module'});
const inWorker = await new Promise((resolve) => { worker.onmessage = (e) => resolve(e.data); });
let refusal;
try { v.translate('(('); } catch (e) { refusal = [e.name, e.code, e.line, e.column]; }
window.packageResult = {page: [v.translate('2^x'), v.levelBudget()], inWorker, refusal};
</script>`;

const places = {
    'file://': () => pathToFileURL(pagePath).href,
    'http://127.0.0.1': () => `${serverOrigin}/index.html`,
};

async function openPage(url) {
    const page = await browser.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    await page.goto(url);
    await page.waitForSelector('html[data-ready="true"]');
    return {page, requests};
}

const valueOf = (page, selector) => page.$eval(selector, (element) => element.value);
const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);
const shown = (page, selector) => page.$eval(selector, (element) => !element.closest('[hidden]'));

async function typeInto(page, text) {
    await page.focus('#teInfix');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    await page.keyboard.press('Backspace');
    await page.type('#teInfix', text);
}

for (const [place, urlOf] of Object.entries(places)) {
    test(`the page from ${place}`, async (t) => {
        const url = urlOf();
        const {page, requests} = await openPage(url);
        const origin = new URL(url).origin;
        if (place.startsWith('http')) {
            await browser.defaultBrowserContext().overridePermissions(origin,
                ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
        }

        await t.test('typed input, Translate, the output', async () => {
            await typeInto(page, '(1+2)*3');
            await page.click('#pbTranslate');
            assert.equal(await valueOf(page, '#tePostfix'), ' 1 2 + 3 *');
            assert.equal(await shown(page, '#pnReason'), false);
            assert.equal(await page.$eval('#tePostfix', (element) => element.readOnly), true);
        });

        await t.test('an edit empties the output', async () => {
            await page.type('#teInfix', '+4');
            assert.equal(await valueOf(page, '#tePostfix'), '');
        });

        await t.test('a refused input: its reason, the line and a caret under the place', async () => {
            await typeInto(page, 'x=1;\n');
            await page.keyboard.type('y=(2*\u00e9)');
            await page.click('#pbTranslate');
            assert.equal(await valueOf(page, '#tePostfix'), '');
            assert.equal(await shown(page, '#pnReason'), true);
            assert.equal(await textOf(page, '#lbReason'),
                'Line 2, column 6: \'\u00e9\' (U+00E9) is not part of the language');
            assert.equal(await textOf(page, '#lbSource'), 'y=(2*\u00e9)\n     ^');
            await typeInto(page, 'min(1');
            await page.click('#pbTranslate');
            assert.equal(await textOf(page, '#lbReason'),
                'Line 1, column 6: expected \',\' or an operator');
            assert.equal(await textOf(page, '#lbRelated'), 'Line 1, column 1: to match this \'min(\'');
            await page.type('#teInfix', ',2)');
            assert.equal(await shown(page, '#pnReason'), false);
        });

        await t.test('an accepted input that was most likely mistyped: its output and warning', async () => {
            await typeInto(page, '2*sin x');
            await page.click('#pbTranslate');
            assert.equal(await valueOf(page, '#tePostfix'), ' 2 %sinx *');
            assert.equal(await textOf(page, '#lbReason'), 'Line 1, column 3: warning: \'sin x\' is ' +
                'read as the name \'sinx\', because spaces are ignored; did you mean \'sin(x)\'?');
            assert.equal(await textOf(page, '#lbSource'), '2*sin x\n  ^');
        });

        await t.test('Ctrl+Enter in the input translates; Tab reaches the buttons', async () => {
            await typeInto(page, 'sqrt(x)');
            await page.keyboard.down('Control');
            await page.keyboard.press('Enter');
            await page.keyboard.up('Control');
            assert.equal(await valueOf(page, '#tePostfix'), '  %x sqrt');
            assert.equal(await valueOf(page, '#teInfix'), 'sqrt(x)');
            await page.focus('#teInfix');
            await page.keyboard.press('Tab');
            assert.equal(await page.evaluate(() => document.activeElement.id), 'pbTranslate');
        });

        await t.test('Copy puts the output on the clipboard', async () => {
            await page.click('#pbCopy');
            await page.waitForFunction(() => document.getElementById('lbStatus').textContent);
            assert.equal(await textOf(page, '#lbStatus'), 'Copied.');
            if (place.startsWith('http')) {
                assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
                    '  %x sqrt');
            }
        });

        await t.test('Help opens the help page', async () => {
            const opened = browser.waitForTarget((target) => target.url().endsWith('/Vantrel.htm'));
            await page.click('#pbHelp');
            const helpPage = await (await opened).page();
            await helpPage.waitForFunction(() => document.readyState === 'complete');
            assert.match(await helpPage.title(), /\S/);
            await helpPage.close();
        });

        await t.test('no request goes anywhere but the page\'s own place', () => {
            for (const request of requests) {
                const requested = new URL(request);
                assert.ok(requested.origin === origin || requested.protocol === 'file:', request);
            }
        });
        await page.close();
    });
}

test('the npm package\'s ES module in a page and in a Web Worker', async () => {
    const page = await browser.newPage();
    await page.goto(`${serverOrigin}/package-check.html`);
    await page.waitForFunction(() => window.packageResult, {timeout: 20000});
    assert.deepEqual(await page.evaluate(() => window.packageResult), {
        page: [' 2 %x **', 944],
        inWorker: ['  %a %b min', 491],
        refusal: ['TranslationError', 'expected-operand', 1, 3],
    });
    await page.close();
});

// WCAG's contrast ratio of two computed colours "rgb(r, g, b)".
function contrast(first, second) {
    const luminance = (colour) => {
        const [r, g, b] = colour.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((value) => {
            const c = value / 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
    return (light + 0.05) / (dark + 0.05);
}

test('readable in the light and the dark scheme', async (t) => {
    for (const scheme of ['light', 'dark']) {
        await t.test(scheme, async () => {
            const {page} = await openPage(places['file://']());
            await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
            await typeInto(page, '(1+');
            await page.click('#pbTranslate');
            const colours = await page.evaluate(() => {
                const style = (id) => getComputedStyle(document.getElementById(id));
                return {
                    background: getComputedStyle(document.body).backgroundColor,
                    text: getComputedStyle(document.body).color,
                    field: style('teInfix').backgroundColor,
                    fieldText: style('teInfix').color,
                    reason: style('lbReason').color,
                };
            });
            const isDark = contrast(colours.background, 'rgb(0, 0, 0)') < 2;
            assert.equal(isDark, scheme === 'dark', JSON.stringify(colours));
            assert.ok(contrast(colours.text, colours.background) >= 7, JSON.stringify(colours));
            assert.ok(contrast(colours.fieldText, colours.field) >= 7, JSON.stringify(colours));
            assert.ok(contrast(colours.reason, colours.background) >= 4.5, JSON.stringify(colours));
            await page.close();
        });
    }
});
