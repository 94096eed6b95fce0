'use strict';
const fs = require('node:fs');
const path = require('node:path');
const threads = require('node:worker_threads');

async function loadWasmModule() {
    return WebAssembly.compile(await fs.promises.readFile(path.join(__dirname, 'vantrel.wasm')));
}

async function nodeThread() {
    return {
        isMainThread: threads.isMainThread,
        resourceLimits: threads.resourceLimits,
        execArgv: process.execArgv,
    };
}

async function nodeWorker() {
    return threads.Worker;
}

function deepWorkerLocation() {
    return path.join(__dirname, 'deep-worker.cjs');
}
