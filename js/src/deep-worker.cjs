// translateDeep's worker: one translation on a thread whose engine stack its parent made large,
// with the level budget that stack allows.
const {workerData, parentPort, isMainThread, resourceLimits} = require('node:worker_threads');
const wasmBytes = require('node:fs').readFileSync(require('node:path').join(__dirname, 'vantrel.wasm'));
const deepTranslator = createTranslator(new WebAssembly.Module(wasmBytes),
    defaultLevelBudget({isMainThread, resourceLimits, execArgv: process.execArgv}));
parentPort.postMessage(deepTranslator.translateDetailed(workerData));
