// What npm packs in the build folder, installed into a fresh project and used from an ES module,
// from CommonJS and from TypeScript with --strict.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, test} from 'node:test';

import {packageDir} from './support.mjs';

const npm = process.env.VANTREL_NPM || 'npm';
const typescript = join(process.env.VANTREL_DEV_MODULES, 'typescript', 'bin', 'tsc');
const work = mkdtempSync(join(tmpdir(), 'vantrel-tarball-'));
after(() => rmSync(work, {recursive: true, force: true}));
// npm's cache of its own, so that nothing here reaches or changes the user's.
const npmEnvironment = {...process.env, npm_config_cache: join(work, 'npm-cache'),
    npm_config_audit: 'false', npm_config_fund: 'false', npm_config_update_notifier: 'false'};

function run(command, args, cwd) {
    return execFileSync(command, args, {cwd, env: npmEnvironment, encoding: 'utf8'});
}

const packed = JSON.parse(run(npm, ['pack', '--json', '--pack-destination', work], packageDir))[0];
const tarball = join(work, packed.filename);

test('the tarball holds the package and nothing else of the build folder', () => {
    assert.match(packed.filename, /^vantrel-\d+\.\d+\.\d+\.tgz$/);
    assert.deepEqual(packed.files.map((file) => file.path).sort(), [
        'LICENSE', 'README.md', 'lib/deep-worker.cjs', 'lib/index.cjs', 'lib/index.d.cts',
        'lib/index.d.ts', 'lib/index.js', 'lib/vantrel.wasm', 'package.json',
    ]);
    assert.ok(statSync(tarball).size <= 40 * 1024, `${statSync(tarball).size} bytes packed`);
});

const project = join(work, 'consumer');
mkdirSync(project);
run(npm, ['init', '-y'], project);
run(npm, ['install', '--offline', tarball], project);

test('an ES module imports it', () => {
    writeFileSync(join(project, 'esm.mjs'), `
        import {ready, translate, TranslationError} from 'vantrel';
        await ready();
        console.log(translate('(1+2)*3'));
        try { translate('(1+'); } catch (e) { console.log(e instanceof TranslationError, e.code); }`);
    assert.equal(run(process.execPath, ['esm.mjs'], project), ' 1 2 + 3 *\ntrue expected-operand\n');
});

test('CommonJS requires it', () => {
    writeFileSync(join(project, 'cjs.cjs'), `
        const vantrel = require('vantrel');
        vantrel.ready().then(() => console.log(vantrel.translate('sqrt(x)')));`);
    assert.equal(run(process.execPath, ['cjs.cjs'], project), '  %x sqrt\n');
});

test('TypeScript with --strict compiles against its declarations, ES module and CommonJS', () => {
    writeFileSync(join(project, 'esm.mts'), `
        import {ready, translate, translateDetailed, TranslationError, version} from 'vantrel';
        import type {RelatedPlace, TranslationOutcome} from 'vantrel';
        await ready({levelBudget: 100});
        const postfix: string = translate('a+b');
        const outcome: TranslationOutcome = translateDetailed('(a');
        const related: RelatedPlace | null = outcome.ok ? null : outcome.related;
        try { translate(new TextEncoder().encode('(')); } catch (error) {
            if (error instanceof TranslationError) console.log(error.code, error.line, error.column);
        }
        console.log(version.length > 0, postfix, related?.text);`);
    writeFileSync(join(project, 'cjs.cts'), `
        import vantrel = require('vantrel');
        vantrel.ready().then(() => {
            const outcome = vantrel.translateDetailed('1+');
            console.log(outcome.ok ? outcome.postfix : outcome.reason);
        });`);
    writeFileSync(join(project, 'tsconfig.json'), JSON.stringify({
        compilerOptions: {strict: true, module: 'nodenext', moduleResolution: 'nodenext',
            target: 'es2022', outDir: 'out', skipLibCheck: false, types: []},
        files: ['esm.mts', 'cjs.cts'],
    }));
    run(process.execPath, [typescript, '-p', '.'], project);
    assert.equal(run(process.execPath, ['out/esm.mjs'], project),
        'expected-operand 1 2\ntrue  %a %b + to match this \'(\'\n');
    assert.equal(run(process.execPath, ['out/cjs.cjs'], project), 'expected an operand\n');
});

test('TypeScript rejects what the declarations do not allow', () => {
    writeFileSync(join(project, 'wrong.mts'), `
        import {translate, translateDetailed} from 'vantrel';
        const n: number = translate('1');
        translate(42);
        console.log(translateDetailed('1').postfix.length);`);
    writeFileSync(join(project, 'tsconfig.wrong.json'), JSON.stringify({
        compilerOptions: {strict: true, module: 'nodenext', noEmit: true, types: []},
        files: ['wrong.mts'],
    }));
    let output = '';
    assert.throws(() => {
        try {
            run(process.execPath, [typescript, '-p', 'tsconfig.wrong.json'], project);
        } catch (error) {
            output = error.stdout;
            throw error;
        }
    });
    for (const line of [3, 4, 5])
        assert.match(output, new RegExp(`wrong\\.mts\\(${line},`), output);
});
