/* vantrel._vantrel: the C interface for Python. The text goes to the translator as UTF-16, so a
 * lone surrogate in a str reaches it as one and is refused like any character no rule accepts;
 * the translation runs without the GIL. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vantrel/vantrel.h>

#include <stdlib.h>

/* The str as UTF-16 in memory from PyMem_RawMalloc, or NULL with an exception set. */
static uint16_t *utf16Of(PyObject *text, size_t *length)
{
    const Py_ssize_t count = PyUnicode_GET_LENGTH(text);
    const int kind = PyUnicode_KIND(text);
    const void *const data = PyUnicode_DATA(text);
    size_t units = 0, i;
    uint16_t *out;
    for (i = 0; i < (size_t)count; ++i)
        units += PyUnicode_READ(kind, data, i) >= 0x10000 ? 2 : 1;
    out = PyMem_RawMalloc(units ? units * sizeof *out : 1);
    if (!out) {
        PyErr_NoMemory();
        return NULL;
    }
    units = 0;
    for (i = 0; i < (size_t)count; ++i) {
        const Py_UCS4 c = PyUnicode_READ(kind, data, i);
        if (c >= 0x10000) {
            out[units++] = (uint16_t)(0xd800 + ((c - 0x10000) >> 10));
            out[units++] = (uint16_t)(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out[units++] = (uint16_t)c;
        }
    }
    *length = units;
    return out;
}

/* The index in the str of an offset in its UTF-16 units: a pair of surrogates is one character. */
static Py_ssize_t indexOf(const uint16_t *units, size_t offset)
{
    size_t i;
    Py_ssize_t pairs = 0;
    for (i = 1; i < offset; ++i)
        pairs += units[i - 1] >= 0xd800 && units[i - 1] < 0xdc00 && units[i] >= 0xdc00 &&
                 units[i] < 0xe000;
    return (Py_ssize_t)offset - pairs;
}

/* translate(text) -> (status, postfix or None, line, column, stops_at_end, reason, related,
 * related_line, related_column, code or None, offset, related_code or None, related_offset,
 * warning) where
 * warning is None or (code, message, line, column, offset, count) of the first warning */
static PyObject *translate(PyObject *self, PyObject *text)
{
    vantrel_translation result;
    uint16_t *units;
    size_t length = 0;
    PyObject *postfix, *warning;
    Py_ssize_t offset, relatedOffset, warningOffset;
    (void)self;
    if (!PyUnicode_Check(text)) {
        PyErr_Format(PyExc_TypeError, "translate() needs a str, not %.200s",
                     Py_TYPE(text)->tp_name);
        return NULL;
    }
    units = utf16Of(text, &length);
    if (!units)
        return NULL;
    Py_BEGIN_ALLOW_THREADS vantrel_translate_utf16(units, length, &result);
    Py_END_ALLOW_THREADS offset = indexOf(units, result.offset);
    relatedOffset = indexOf(units, result.related_offset);
    warningOffset = indexOf(units, result.warning_offset);
    PyMem_RawFree(units);
    if (result.warning_code) {
        warning = Py_BuildValue("(ssnnnn)", result.warning_code, result.warning,
                                (Py_ssize_t)result.warning_line,
                                (Py_ssize_t)result.warning_column, warningOffset,
                                (Py_ssize_t)result.warning_count);
        if (!warning) {
            vantrel_translation_free(&result);
            return NULL;
        }
    } else {
        warning = Py_None;
        Py_INCREF(warning);
    }
    if (result.status == VANTREL_OK) {
        postfix = PyUnicode_DecodeASCII(result.postfix, (Py_ssize_t)result.postfix_length, NULL);
        vantrel_translation_free(&result);
        if (!postfix) {
            Py_DECREF(warning);
            return NULL;
        }
    } else {
        postfix = Py_None;
        Py_INCREF(postfix);
    }
    return Py_BuildValue("(iNnnissnnznznN)", (int)result.status, postfix, (Py_ssize_t)result.line,
                         (Py_ssize_t)result.column, result.stops_at_end, result.reason,
                         result.related, (Py_ssize_t)result.related_line,
                         (Py_ssize_t)result.related_column, result.code, offset,
                         result.related_code, relatedOffset, warning);
}

static PyObject *version(PyObject *self, PyObject *unused)
{
    (void)self;
    (void)unused;
    return PyUnicode_FromString(vantrel_version());
}

static PyMethodDef methods[] = {
    {"translate", translate, METH_O,
     "translate(text) -> (status, postfix, line, column, at_end, reason, related, related_line, "
     "related_column, code, offset, related_code, related_offset, warning)"},
    {"version", version, METH_NOARGS, "the library's version"},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module = {
    PyModuleDef_HEAD_INIT,
    "vantrel._vantrel",
    "The translator's C interface.",
    -1,
    methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyMODINIT_FUNC PyInit__vantrel(void)
{
    PyObject *const m = PyModule_Create(&module);
    if (!m)
        return NULL;
    if (PyModule_AddIntConstant(m, "OK", VANTREL_OK) < 0 ||
        PyModule_AddIntConstant(m, "REFUSED", VANTREL_REFUSED) < 0 ||
        PyModule_AddIntConstant(m, "NESTED_TOO_DEEPLY", VANTREL_NESTED_TOO_DEEPLY) < 0 ||
        PyModule_AddIntConstant(m, "OUT_OF_MEMORY", VANTREL_OUT_OF_MEMORY) < 0) {
        Py_DECREF(m);
        return NULL;
    }
    return m;
}
