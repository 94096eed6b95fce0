// The package from its ES module: the translator's case table, the errors' fields, UTF-8 and
// UTF-16 input, and what happens to arguments it does not take.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {bytesOf, cases, packageDir, packageEntry, textOf} from './support.mjs';

const vantrel = await import(packageEntry);
await vantrel.ready();

test('every case of the translator\'s table, as a string and as UTF-8 bytes', async (t) => {
    for (const entry of cases) {
        await t.test(`${entry.table}: ${entry.name}`, () => {
            const bytes = bytesOf(entry.input);
            const text = textOf(bytes);
            const inputs = text === null ? [bytes] : [text, bytes];
            for (const input of inputs) {
                const outcome = vantrel.translateDetailed(input);
                if (entry.postfix) {
                    assert.equal(outcome.ok, true);
                    assert.equal(outcome.postfix, entry.postfix);
                    assert.equal(vantrel.translate(input), entry.postfix);
                } else {
                    assert.equal(outcome.ok, false);
                    if (text === null) assert.equal(outcome.code, 'invalid-utf8');
                    else assert.match(outcome.code, /^[a-z0-9]+(-[a-z0-9]+)+$/);
                    assert.ok(outcome.line >= 1 && outcome.column >= 1, JSON.stringify(outcome));
                    assert.ok(outcome.reason.length > 0);
                    assert.throws(() => vantrel.translate(input), vantrel.TranslationError);
                }
            }
        });
    }
});

// Each row: the input, and every field of the error it must give.
const refusals = [
    ['an input that ends early', '(1+',
        {code: 'expected-operand', reason: 'expected an operand', line: 1, column: 4, stopsAtEnd: true,
            related: null}],
    ['a parenthesis left open on the second line', '1+\n(2*3',
        {code: 'unclosed-parenthesis', reason: 'expected \')\' or an operator', line: 2, column: 5,
            stopsAtEnd: true, related: {line: 2, column: 1, text: 'to match this \'(\''}}],
    ['a function the language does not have, at its name', 'x*foo(3)',
        {code: 'unknown-function', reason: 'unknown function \'foo\'', line: 1, column: 3,
            stopsAtEnd: false, related: null}],
    ['a call with an argument too few', 'min(1)',
        {code: 'wrong-argument-count', reason: '\'min\' takes two arguments', line: 1, column: 6,
            stopsAtEnd: false, related: {line: 1, column: 1, text: 'in this call'}}],
    ['a character outside ASCII and outside the language, counted as one', 'a+\u{1F600}+b',
        {code: 'character-outside-language',
            reason: '\'\u{1F600}\' (U+1F600) is not part of the language', line: 1, column: 3, stopsAtEnd: false, related: null}],
    ['columns count characters, not UTF-8 bytes or UTF-16 units', '(\u{1F600}\u00e9',
        {code: 'character-outside-language',
            reason: '\'\u{1F600}\' (U+1F600) is not part of the language', line: 1, column: 2, stopsAtEnd: false, related: null}],
    ['a surrogate without its partner is a character of its own', 'a+\ud800',
        {code: 'character-outside-language', reason: 'U+D800 is not part of the language', line: 1,
            column: 3, stopsAtEnd: false, related: null}],
    ['bytes that are not UTF-8', Uint8Array.of(0x31, 0x2b, 0x0a, 0xc3, 0x28),
        {code: 'invalid-utf8', reason: 'invalid UTF-8', line: 2, column: 1, stopsAtEnd: false,
            related: null}],
];

test('a refused input\'s error carries its code, reason, place and related place', async (t) => {
    for (const [name, input, expected] of refusals) {
        await t.test(name, () => {
            assert.deepEqual(vantrel.translateDetailed(input), {ok: false, ...expected});
            const error = assert.throws(() => vantrel.translate(input), (error) => {
                assert.ok(error instanceof vantrel.TranslationError);
                assert.ok(error instanceof Error);
                assert.equal(error.name, 'TranslationError');
                assert.equal(error.message, `${expected.line}:${expected.column}: ${expected.reason}`);
                for (const [key, value] of Object.entries(expected))
                    assert.deepEqual(error[key], value, key);
                return true;
            });
            return error;
        });
    }
});

test('an accepted input that was most likely mistyped carries a warning', () => {
    assert.deepEqual(vantrel.translateDetailed('1+sin x'), {
        ok: true, postfix: ' 1 %sinx +', warning: {
            code: 'spaces-join-names', line: 1, column: 3,
            text: '\'sin x\' is read as the name \'sinx\', because spaces are ignored; did you mean \'sin(x)\'?',
        },
    });
    assert.deepEqual(vantrel.translateDetailed('sin(x)'), {ok: true, postfix: '  %x sin', warning: null});
    assert.equal(vantrel.translate('1+sin x'), ' 1 %sinx +');
});

test('text crosses in both directions unchanged, long or empty', () => {
    // The empty input is the empty program, as it is to the C interface.
    assert.equal(vantrel.translate(''), ' ');
    assert.equal(vantrel.translate(new Uint8Array(0)), ' ');
    // Larger than the buffer kept between calls, then small again.
    const terms = Array.from({length: 300000}, (_, i) => `x${i}`);
    const postfix = vantrel.translate(terms.join('+'));
    assert.equal(postfix, ` %x0${terms.slice(1).map((term) => ` %${term} +`).join('')}`);
    assert.equal(vantrel.translate('1+1'), ' 1 1 +');
    assert.equal(vantrel.translate(new TextEncoder().encode('#c*(y2-1)')), ' #c %y2 1 - *');
});

test('arguments it does not take', () => {
    for (const wrong of [undefined, null, 42, {}, ['1'], new Uint16Array(2)]) {
        assert.throws(() => vantrel.translate(wrong), TypeError);
        const outcome = vantrel.translateDetailed(wrong);
        assert.equal(outcome.ok, false);
        assert.equal(outcome.code, 'invalid-argument');
    }
});

test('the version is the package\'s and the module\'s', () => {
    const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
    assert.equal(vantrel.version, manifest.version);
    const wasm = new WebAssembly.Instance(
        new WebAssembly.Module(readFileSync(join(packageDir, 'lib', 'vantrel.wasm'))), {
            env: {emscripten_notify_memory_growth() {}},
            wasi_snapshot_preview1: {proc_exit() {}},
        }).exports;
    wasm._initialize();
    const at = wasm.vantrel_version();
    const bytes = new Uint8Array(wasm.memory.buffer, at, 32);
    assert.equal(new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0))), vantrel.version);
});

test('translating before ready() says so, and ready() may be awaited again', async () => {
    const script = `import(${JSON.stringify(packageEntry)}).then(async (v) => {
        try { v.translate('1'); } catch (e) { console.log(e.message); }
        await Promise.all([v.ready(), v.ready()]);
        console.log(v.translate('1'));
    });`;
    const output = execFileSync(process.execPath, ['-e', script], {encoding: 'utf8'});
    assert.equal(output, 'vantrel: await ready() before translating\n 1\n');
});
