// The npm package's translate in node against the native library's C interface on the same
// inputs (ordinary arithmetic of 1 KB, 64 KB and 1 MB), and the package's size packed.
//
//   node bench/bench_wasm.mjs build-wasm [build-qt6/bin/vantrel_bench_entries]
//
// Without the native program it reports the package alone. Like the other benchmarks it marks a
// figure that misses its bound with "!", lists them on the "Bounds" line and exits with 0 when it
// measured, 1 when it could not, 2 when called wrongly.
import {execFileSync} from 'node:child_process';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

const [buildDir, nativeProgram] = process.argv.slice(2);
if (!buildDir) {
    console.error('usage: node bench/bench_wasm.mjs WASM_BUILD_DIR [VANTREL_BENCH_ENTRIES]');
    process.exit(2);
}
const perByteBound = 1.5; // the package against the native library, per byte of 1 MB
const packedBound = 40 * 1024;

const vantrel = await import(pathToFileURL(join(resolve(buildDir), 'lib', 'index.js')).href);
await vantrel.ready();

// bench::arithmetic in tests/cases/benchinputs.cpp: the piece repeated up to the size, then "1".
function arithmetic(bytes) {
    const piece = '(x1+2.5*sqrt(y2))/max(a,3)-b^2+';
    return piece.repeat(Math.max(1, Math.floor((bytes - 1) / piece.length))) + '1';
}

// Nanoseconds per call: batches of calls of about 20 ms each after warming, the fastest batch,
// the figure least disturbed by other work on the machine (and so for the native program).
function measure(input) {
    let calls = 1;
    for (;;) {
        const start = process.hrtime.bigint();
        for (let i = 0; i < calls; ++i) vantrel.translate(input);
        const took = Number(process.hrtime.bigint() - start);
        if (took > 2e7) break;
        calls *= 2;
    }
    const batches = [];
    for (let batch = 0; batch < 25; ++batch) {
        const start = process.hrtime.bigint();
        for (let i = 0; i < calls; ++i) vantrel.translate(input);
        batches.push(Number(process.hrtime.bigint() - start) / calls);
    }
    return Math.min(...batches);
}

function nativeTimes() {
    if (!nativeProgram) return {};
    const report = JSON.parse(execFileSync(nativeProgram, [
        '--benchmark_filter=^c_utf8/arithmetic/', '--benchmark_format=json',
        '--benchmark_repetitions=10',
    ], {encoding: 'utf8', maxBuffer: 1 << 24}));
    const times = {};
    const scale = {ns: 1, us: 1e3, ms: 1e6, s: 1e9};
    for (const row of report.benchmarks) {
        if (row.run_type !== 'iteration') continue;
        const size = row.run_name.split('/')[2];
        const time = row.real_time * scale[row.time_unit];
        times[size] = Math.min(times[size] ?? Infinity, time);
    }
    return times;
}

const sizes = [['1 KB', 1024], ['64 KB', 64 * 1024], ['1 MB', 1024 * 1024]];
const native = nativeTimes();
const missed = [];
console.log('size     bytes      package ns/B   native ns/B   package/native');
for (const [name, bytes] of sizes) {
    const input = arithmetic(bytes);
    const packageTime = measure(input) / input.length;
    const nativeTime = native[name] !== undefined ? native[name] / input.length : undefined;
    let ratio = '';
    if (nativeTime !== undefined) {
        const value = packageTime / nativeTime;
        const miss = name === '1 MB' && value > perByteBound;
        if (miss) missed.push(`package/native at 1 MB ${value.toFixed(2)} > ${perByteBound}`);
        ratio = `${value.toFixed(2)}${miss ? ' !' : ''}`;
    }
    console.log(`${name.padEnd(8)} ${String(input.length).padStart(8)}   ${packageTime.toFixed(2).padStart(12)}` +
        `   ${nativeTime === undefined ? '-'.padStart(11) : nativeTime.toFixed(2).padStart(11)}   ${ratio}`);
}

const packed = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json'],
    {cwd: buildDir, encoding: 'utf8'}))[0];
const packedMiss = packed.size > packedBound;
if (packedMiss) missed.push(`packed ${packed.size} B > ${packedBound} B`);
console.log(`package ${packed.filename}: ${packed.size} bytes packed${packedMiss ? ' !' : ''}, ` +
    `${packed.unpackedSize} unpacked`);
console.log(`Bounds: ${missed.length ? missed.join('; ') : 'all met'}`);
