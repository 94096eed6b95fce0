// The package from CommonJS: the same functions as the ES module, working on their own.
const assert = require('node:assert/strict');
const path = require('node:path');
const {test} = require('node:test');

const vantrel = require(path.join(process.env.VANTREL_PACKAGE_DIR, 'lib', 'index.cjs'));

test('require gives a working translator', async () => {
    await vantrel.ready();
    assert.equal(vantrel.translate('(1+2)*3'), ' 1 2 + 3 *');
    assert.deepEqual(vantrel.translateDetailed('1+'), {
        ok: false, code: 'expected-operand', reason: 'expected an operand', line: 1, column: 3,
        stopsAtEnd: true, related: null,
    });
    assert.throws(() => vantrel.translate('sqrt('),
        (error) => error instanceof vantrel.TranslationError && error.code === 'expected-operand');
    assert.match(vantrel.version, /^\d+\.\d+\.\d+$/);
    assert.ok(vantrel.levelBudget() > 0);
});
