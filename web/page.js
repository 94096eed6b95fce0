// The page's behaviour, the dialog's: Translate puts the postfix text of the input into the
// output, any edit of the input empties the output, Copy puts the output on the clipboard and
// Help opens the help page. Beyond the dialog, a refused input's reason is shown under the
// output with the line it stops in and a caret under the place, and so is the warning of an
// accepted input that was most likely mistyped.
// Runs after core.js and the module's bytes (wasmBase64), all in the page itself, so that the
// page works from file:// and offline.

const infix = document.getElementById('teInfix');
const postfix = document.getElementById('tePostfix');
const translateButton = document.getElementById('pbTranslate');
const reasonPanel = document.getElementById('pnReason');
const reasonLine = document.getElementById('lbReason');
const sourceLine = document.getElementById('lbSource');
const relatedLine = document.getElementById('lbRelated');
const status = document.getElementById('lbStatus');
let translator = null;

function clearOutput() {
    postfix.value = '';
    reasonPanel.hidden = true;
    status.textContent = '';
}

// The line the place is on, and a caret under its column: the characters before it are copied
// as spaces, tabs as tabs, so that the caret lines up under a tab as well.
function caretUnder(text, line, column) {
    const lineText = text.split('\n')[line - 1] || '';
    const before = Array.from(lineText).slice(0, Math.max(0, column - 1));
    return lineText + '\n' + before.map((c) => (c === '\t' ? '\t' : ' ')).join('') + '^';
}

// A refused input's reason, or an accepted input's warning, with the line and a caret.
function showRefusal(outcome, text) {
    reasonPanel.classList.toggle('warning', outcome.ok);
    const words = outcome.ok ? `warning: ${outcome.text}` : outcome.reason;
    reasonLine.textContent = `Line ${outcome.line}, column ${outcome.column}: ${words}`;
    sourceLine.textContent = caretUnder(text, outcome.line, outcome.column);
    relatedLine.hidden = !outcome.related;
    if (outcome.related) {
        const r = outcome.related;
        relatedLine.textContent = `Line ${r.line}, column ${r.column}: ${r.text}`;
    }
    reasonPanel.hidden = false;
}

function translateInput() {
    if (!translator) return;
    clearOutput();
    const text = infix.value;
    const outcome = translator.translateDetailed(text);
    if (!outcome.ok) return showRefusal(outcome, text);
    postfix.value = outcome.postfix;
    if (outcome.warning) showRefusal({ok: true, ...outcome.warning}, text);
}

async function copyOutput() {
    try {
        if (navigator.clipboard && navigator.clipboard.writeText) {
            await navigator.clipboard.writeText(postfix.value);
        } else {
            postfix.select();
            if (!document.execCommand('copy')) throw new Error('the browser refused');
        }
        status.textContent = 'Copied.';
    } catch (error) {
        status.textContent = `Could not copy: ${error.message}`;
    }
}

infix.addEventListener('input', clearOutput);
infix.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        translateInput();
    }
});
translateButton.addEventListener('click', translateInput);
document.getElementById('pbCopy').addEventListener('click', copyOutput);
document.getElementById('pbHelp').addEventListener('click', () => {
    window.open('Vantrel.htm', '_blank', 'noopener');
});

const wasmBytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
WebAssembly.compile(wasmBytes).then(
    (wasmModule) => {
        translator = createTranslator(wasmModule, defaultLevelBudget(null));
        translateButton.disabled = false;
        document.documentElement.dataset.ready = 'true';
    },
    (error) => {
        status.textContent = `The translator could not start: ${error.message}`;
    });
