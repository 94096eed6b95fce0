// Deep input: every nested form up to the thread's level budget and past it, the engine's stack
// running out before the budget does, and translateDeep's worker a million levels deep.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {test} from 'node:test';

import {nestings, nestedInput, nestedOutput, packageEntry} from './support.mjs';

const vantrel = await import(packageEntry);
await vantrel.ready();
const budget = vantrel.levelBudget();

test('the budget counts nested constructs: parentheses up to it translate, one more is refused', () => {
    const within = '('.repeat(budget) + '1' + ')'.repeat(budget);
    assert.equal(vantrel.translate(within), ' 1');
    const beyond = '1+' + '('.repeat(budget + 1) + '1' + ')'.repeat(budget + 1);
    assert.deepEqual(vantrel.translateDetailed(beyond), {
        ok: false, code: 'nested-too-deeply', reason: 'nested too deeply', line: 1,
        column: budget + 3, stopsAtEnd: false, related: null,
    });
});

test('every nested form within the budget translates, and past it is refused', async (t) => {
    for (const form of nestings) {
        await t.test(form.name, () => {
            // No form opens more than two constructs a level, besides its prefix's one.
            const depth = Math.floor((budget - 1) / 2);
            assert.equal(vantrel.translate(nestedInput(form, depth)), nestedOutput(form, depth));
            assert.throws(() => vantrel.translate(nestedInput(form, budget + 1)),
                {name: 'TranslationError', code: 'nested-too-deeply'});
            assert.equal(vantrel.translate('2^3'), ' 2 3 **');
        });
    }
});

function runNode(args, script) {
    return execFileSync(process.execPath, [...args, '--input-type=module', '-e', script],
        {encoding: 'utf8'});
}

test('where the engine\'s stack ends before the budget, the answer is still "nested too deeply"', () => {
    // A budget far beyond what the engine's stack holds: the engine runs out in the middle of
    // the translation, and the translator starts afresh behind the call.
    const output = runNode([], `
        const v = await import(${JSON.stringify(packageEntry)});
        await v.ready({levelBudget: 100000});
        const deep = '('.repeat(60000) + '1' + ')'.repeat(60000);
        for (let i = 0; i < 3; ++i) {
            try { v.translate(deep); console.log('translated'); }
            catch (e) { console.log(e.constructor.name, e.code); }
            console.log(v.translate('(1+2)*3'));
        }`);
    assert.equal(output, 'TranslationError nested-too-deeply\n 1 2 + 3 *\n'.repeat(3));
});

test('the budget follows node\'s --stack-size', () => {
    const output = runNode(['--stack-size=400'], `
        const v = await import(${JSON.stringify(packageEntry)});
        await v.ready();
        const b = v.levelBudget();
        const r = v.translateDetailed('('.repeat(b + 1) + '1' + ')'.repeat(b + 1));
        console.log(b, r.code, v.translate('('.repeat(b) + '1' + ')'.repeat(b)));`);
    assert.equal(output, '384 nested-too-deeply  1\n');
});

test('translateDeep: a million levels in a worker, and past its budget a refusal', async (t) => {
    await t.test('a million parentheses', async () => {
        const depth = 1000000;
        assert.equal(await vantrel.translateDeep('('.repeat(depth) + 'x' + ')'.repeat(depth)), ' %x');
    });
    await t.test('every nested form two hundred thousand levels deep', async () => {
        for (const form of nestings) {
            const depth = Math.min(form.levels, 200000);
            assert.equal(await vantrel.translateDeep(nestedInput(form, depth)),
                nestedOutput(form, depth), form.name);
        }
    });
    await t.test('past the worker\'s budget', async () => {
        const depth = 1100000;
        await assert.rejects(vantrel.translateDeep('('.repeat(depth) + '1' + ')'.repeat(depth)),
            (error) => error instanceof vantrel.TranslationError &&
                error.code === 'nested-too-deeply' && error.line === 1 &&
                error.column > 1000000 && error.column <= depth);
        await assert.rejects(vantrel.translateDeep('1+'), {code: 'expected-operand', column: 3});
        await assert.rejects(vantrel.translateDeep(7), TypeError);
    });
});
