// The package's functions over one translator, for the ES and CommonJS modules alike: each wraps
// this file after core.js, with loadWasmModule, nodeThread, deepWorkerLocation and nodeWorker
// of its own.

let translator = null;
let starting = null;

// Loads and compiles the module once; translate and its kin work from then on. A failed start
// (the .wasm could not be read) may be tried again.
function ready(options) {
    if (!starting) {
        starting = (async () => {
            const [wasmModule, thread] = await Promise.all([loadWasmModule(), nodeThread()]);
            const budget = options && options.levelBudget !== undefined
                ? options.levelBudget : defaultLevelBudget(thread);
            if (!Number.isInteger(budget) || budget < 0)
                throw new RangeError('levelBudget must be a whole number of nested constructs');
            translator = createTranslator(wasmModule, budget);
        })();
        starting.catch(() => {
            starting = null;
        });
    }
    return starting;
}

function started() {
    if (!translator) throw new Error('vantrel: await ready() before translating');
    return translator;
}

function translate(text) {
    return started().translate(text);
}

function translateDetailed(text) {
    return started().translateDetailed(text);
}

// How many nested constructs the translator takes on this thread before it answers "nested too
// deeply".
function levelBudget() {
    return started().levelBudget;
}

// Translates in a Worker of its own whose engine stack (1,100 MiB) takes more than a million
// nested constructs, for input deeper than a thread's own stack allows. Node only.
const deepStackMb = 1100;

async function translateDeep(text) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array))
        throw new TypeError('translateDeep takes a string or a Uint8Array of UTF-8');
    const Worker = await nodeWorker();
    const outcome = await new Promise((resolve, reject) => {
        const worker = new Worker(deepWorkerLocation(), {
            workerData: text,
            resourceLimits: {stackSizeMb: deepStackMb},
        });
        worker.once('message', resolve);
        worker.once('error', reject);
        worker.once('exit', (code) => reject(new Error(`vantrel: the deep-input worker ended (${code})`)));
    });
    if (outcome.ok) return outcome.postfix;
    throw new TranslationError(outcome);
}
