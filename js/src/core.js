// The translator over its WebAssembly module, for every place the package runs: the build wraps
// this file, unchanged, into the ES module, the CommonJS module, the deep-input worker and the
// page's script. It has no imports and no exports of its own; each wrapper supplies the module's
// bytes and what it knows of the thread it runs on.

// The names of the statuses, for an answer that has no reason's name of its own.
const statusCodes = [
    'ok',
    'refused',
    'nested-too-deeply',
    'out-of-memory',
    'invalid-utf8',
    'invalid-argument',
];

// A refused input, with why and where. `code` is the reason's stable name, which programs may
// compare (vantrel(7) and `vantrel-translate --explain` list them); `reason` is the sentence for
// people.
class TranslationError extends Error {
    constructor(detail) {
        super(`${detail.line}:${detail.column}: ${detail.reason}`);
        this.name = 'TranslationError';
        this.code = detail.code;
        this.reason = detail.reason;
        this.line = detail.line;
        this.column = detail.column;
        this.stopsAtEnd = detail.stopsAtEnd;
        this.related = detail.related;
    }
}

// The engine's own call stack, not the module's memory, bounds how deep the translator may
// recurse: each nested construct takes up to about 800 bytes of it (measured on every nested
// form of the language in Node and Chromium), and an engine that runs out throws where it
// stands, which leaves the instance unusable. The budget counts nested constructs against three
// quarters of the stack at 800 bytes each, leaving the rest to the caller's own frames.
const engineBytesPerLevel = 800;
// The module's own stack takes at most 128 bytes per nested construct; twice that is kept for
// each level of the budget, on the stack the module starts with (1 MiB) or on one made for it.
const linearBytesPerLevel = 256;
const initialLinearStack = 1024 * 1024;

function levelBudgetForStack(stackBytes) {
    return Math.max(64, Math.floor((stackBytes * 0.75) / engineBytesPerLevel));
}

// The engine's stack where this runs: V8's default on a main thread (984 KiB, in Node and in a
// page), a Node Worker's limit, or in a browser's Worker the smaller stack measured in Chromium
// (about half a megabyte).
function defaultLevelBudget(nodeThread) {
    if (nodeThread) {
        if (!nodeThread.isMainThread && nodeThread.resourceLimits.stackSizeMb)
            return levelBudgetForStack(nodeThread.resourceLimits.stackSizeMb * 1024 * 1024);
        let kilobytes = 984;
        for (const option of nodeThread.execArgv) {
            const match = /^--stack[-_]size=(\d+)$/.exec(option);
            if (match) kilobytes = Number(match[1]);
        }
        return levelBudgetForStack(kilobytes * 1024);
    }
    if (typeof WorkerGlobalScope !== 'undefined') return levelBudgetForStack(512 * 1024);
    return levelBudgetForStack(984 * 1024);
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The postfix text is ASCII alone, so that Latin-1 reads it exactly: in Node, Buffer's Latin-1
// decoder makes the string many times faster than TextDecoder does.
const decodeAscii = typeof Buffer === 'function' && typeof Buffer.from === 'function'
    ? (memory, at, length) => Buffer.from(memory, at, length).toString('latin1')
    : (memory, at, length) => decoder.decode(new Uint8Array(memory, at, length));
const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
// Whether a string is UTF-16 throughout, so that UTF-8 carries it as it is.
function wellFormed(text) {
    return typeof text.isWellFormed === 'function' ? text.isWellFormed() : !loneSurrogate.test(text);
}
// Offsets in the C interface's vantrel_translation on wasm32; the module's entry checks them
// when it is compiled.
const field = {
    status: 0,
    postfix: 4,
    postfixLength: 8,
    line: 12,
    column: 16,
    stopsAtEnd: 20,
    reason: 24,
    relatedLine: 184,
    relatedColumn: 188,
    related: 192,
    code: 240,
    warningCount: 256,
    warningCode: 260,
    warningLine: 264,
    warningColumn: 268,
    warning: 276,
};

function createTranslator(wasmModule, levelBudget) {
    let wasm = null;
    let input = 0; // a buffer in the module's memory kept for the next input
    let inputCapacity = 0;
    const keptInputCapacity = 4 * 1024 * 1024;

    const imports = {
        env: {
            emscripten_notify_memory_growth() {},
        },
        wasi_snapshot_preview1: {
            proc_exit(code) {
                throw new WebAssembly.RuntimeError(`the translator stopped (${code})`);
            },
        },
    };

    // A fresh instance, with a fresh memory: the first, and the one that replaces an instance
    // the engine stopped in the middle of its work.
    // The module's addresses are unsigned; JavaScript gets them as signed 32-bit numbers, which
    // >>> 0 turns back into what they are, so that memory past 2 GiB works.
    function instantiate() {
        wasm = null;
        input = 0;
        inputCapacity = 0;
        const instance = new WebAssembly.Instance(wasmModule, imports);
        const exports = instance.exports;
        exports._initialize();
        const linearStack = levelBudget * linearBytesPerLevel + 64 * 1024;
        if (linearStack > initialLinearStack) {
            const base = exports.malloc(linearStack) >>> 0;
            if (!base) throw new RangeError('no memory for the translator stack');
            exports.stackRestore((base + linearStack) & ~15);
        }
        wasm = exports;
    }

    function reserveInput(bytes) {
        if (bytes <= inputCapacity) return input;
        if (input) wasm.free(input);
        input = wasm.malloc(bytes) >>> 0;
        inputCapacity = input ? bytes : 0;
        return input;
    }

    function releaseLargeInput() {
        if (inputCapacity > keptInputCapacity) {
            wasm.free(input);
            input = 0;
            inputCapacity = 0;
        }
    }

    function cString(bytes, at, size) {
        let end = at;
        while (end < at + size && bytes[end] !== 0) ++end;
        return decoder.decode(bytes.subarray(at, end));
    }

    function refusal(code, reason, line, column) {
        return {ok: false, code, reason, line, column, stopsAtEnd: false, related: null};
    }

    // One call into the module. The text crosses once each way: encoded straight into the
    // module's memory, and the postfix text decoded straight out of it.
    function translateOnce(text, budget) {
        let length = 0;
        let pointer = 0;
        let entry = wasm.vantrel_wasm_translate;
        if (typeof text === 'string' && !wellFormed(text)) {
            pointer = reserveInput(text.length * 2);
            if (!pointer) return refusal('out-of-memory', 'out of memory', 1, 1);
            const units = new Uint16Array(wasm.memory.buffer, pointer, text.length);
            for (let i = 0; i < text.length; ++i) units[i] = text.charCodeAt(i);
            length = text.length;
            entry = wasm.vantrel_wasm_translate_utf16;
        } else if (typeof text === 'string') {
            if (text.length) {
                const capacity = text.length * 3;
                pointer = reserveInput(capacity);
                if (!pointer) return refusal('out-of-memory', 'out of memory', 1, 1);
                length = encoder.encodeInto(
                    text, new Uint8Array(wasm.memory.buffer, pointer, capacity)).written;
            }
        } else if (text.length) {
            pointer = reserveInput(text.length);
            if (!pointer) return refusal('out-of-memory', 'out of memory', 1, 1);
            new Uint8Array(wasm.memory.buffer, pointer, text.length).set(text);
            length = text.length;
        }
        const result = entry(length ? pointer : 0, length, budget) >>> 0;
        releaseLargeInput();
        const memory = wasm.memory.buffer;
        const view = new DataView(memory);
        const status = view.getInt32(result + field.status, true);
        if (status === 0) {
            const postfix = decodeAscii(memory, view.getUint32(result + field.postfix, true),
                view.getUint32(result + field.postfixLength, true));
            const warningCode = view.getUint32(result + field.warningCode, true);
            return {
                ok: true,
                postfix,
                warning: warningCode ? {
                    code: cString(new Uint8Array(memory), warningCode, 64),
                    line: view.getUint32(result + field.warningLine, true),
                    column: view.getUint32(result + field.warningColumn, true),
                    text: cString(new Uint8Array(memory), result + field.warning, 160),
                } : null,
            };
        }
        const bytes = new Uint8Array(memory);
        const relatedLine = view.getUint32(result + field.relatedLine, true);
        const code = view.getUint32(result + field.code, true);
        return {
            ok: false,
            code: code ? cString(bytes, code, 64) : statusCodes[status] || 'refused',
            reason: cString(bytes, result + field.reason, 160),
            line: view.getUint32(result + field.line, true),
            column: view.getUint32(result + field.column, true),
            stopsAtEnd: view.getInt32(result + field.stopsAtEnd, true) !== 0,
            related: relatedLine ? {
                line: relatedLine,
                column: view.getUint32(result + field.relatedColumn, true),
                text: cString(bytes, result + field.related, 48),
            } : null,
        };
    }

    // Where the engine's stack runs out before the budget does (the caller was already deep in
    // its own frames), the instance is replaced and the input tried again with a quarter of the
    // budget, until it fits: the answer is then the translator's own, "nested too deeply" at the
    // construct that did not fit, or the translation of an input that was not deep at all.
    function translateDetailed(text) {
        if (typeof text !== 'string' && !(text instanceof Uint8Array))
            return refusal('invalid-argument', 'the text is neither a string nor a Uint8Array', 0, 0);
        let budget = levelBudget;
        for (;;) {
            try {
                if (!wasm) instantiate();
                return translateOnce(text, budget);
            } catch (error) {
                wasm = null;
                if (!(error instanceof RangeError)) throw error;
                if (budget === 0) return refusal('nested-too-deeply', 'nested too deeply', 1, 1);
                budget = Math.floor(budget / 4);
            }
        }
    }

    function translate(text) {
        const outcome = translateDetailed(text);
        if (outcome.ok) return outcome.postfix;
        if (outcome.code === 'invalid-argument')
            throw new TypeError('translate takes a string or a Uint8Array of UTF-8');
        throw new TranslationError(outcome);
    }

    function version() {
        if (!wasm) instantiate();
        return cString(new Uint8Array(wasm.memory.buffer), wasm.vantrel_version() >>> 0, 32);
    }

    instantiate();
    return {translate, translateDetailed, version, levelBudget};
}
