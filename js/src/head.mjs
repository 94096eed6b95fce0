const inNode = typeof process !== 'undefined' && !!(process.versions && process.versions.node);
const wasmLocation = new URL('./vantrel.wasm', import.meta.url);

async function loadWasmModule() {
    if (inNode && wasmLocation.protocol === 'file:') {
        const {readFile} = await import(/* webpackIgnore: true */ 'node:fs/promises');
        return WebAssembly.compile(await readFile(wasmLocation));
    }
    const response = await fetch(wasmLocation);
    if (!response.ok) throw new Error(`vantrel: could not load ${wasmLocation}: ${response.status}`);
    return WebAssembly.compile(await response.arrayBuffer());
}

async function nodeThread() {
    if (!inNode) return null;
    const threads = await import(/* webpackIgnore: true */ 'node:worker_threads');
    return {
        isMainThread: threads.isMainThread,
        resourceLimits: threads.resourceLimits,
        execArgv: process.execArgv,
    };
}

async function nodeWorker() {
    if (!inNode) throw new Error('vantrel: translateDeep needs Node');
    return (await import(/* webpackIgnore: true */ 'node:worker_threads')).Worker;
}

function deepWorkerLocation() {
    return new URL('./deep-worker.cjs', import.meta.url);
}
