// What the package's tests share: the package in the build folder and the translator's tables.
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

export const packageDir = process.env.VANTREL_PACKAGE_DIR;
if (!packageDir) throw new Error('VANTREL_PACKAGE_DIR must name the wasm build folder');
export const packageEntry = pathToFileURL(join(packageDir, 'lib', 'index.js')).href;

const tables = JSON.parse(readFileSync(process.env.VANTREL_CASES_JSON, 'utf8'));
export const {cases, nestings} = tables;

export function bytesOf(hex) {
    return Uint8Array.from(hex.match(/../g) || [], (pair) => parseInt(pair, 16));
}

// The text of UTF-8 bytes, or null where they are not UTF-8.
export function textOf(bytes) {
    try {
        return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
    } catch {
        return null;
    }
}

// A nested form `depth` levels deep, and the postfix text it becomes, as nestings.h builds them.
function build(depth, open, inner, close, before, after) {
    let text = before;
    for (let level = 0; level < depth; ++level) text += open.replaceAll('%1', String(level));
    return text + inner + close.repeat(depth) + after;
}
export function nestedInput(form, depth) {
    return build(depth, form.opening, form.innermost, form.closing, form.prefix, form.suffix);
}
export function nestedOutput(form, depth) {
    return build(depth, form.outOpening, form.outInnermost, form.outClosing, form.outPrefix,
        form.outSuffix);
}
