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

/* The class raised for a refused input, vantrel.TranslationError, and the class of warnings,
 * vantrel.TranslationWarning, which the package hands over once they are defined; and the one
 * translation both entries share. */
static PyObject *errorClass;
static PyObject *warningClass;

/* The index in the str of an offset in its UTF-16 units: a pair of surrogates is one character. */
static size_t indexOf(const uint16_t *units, size_t offset)
{
    size_t i, pairs = 0;
    for (i = 1; i < offset; ++i)
        pairs += units[i - 1] >= 0xd800 && units[i - 1] < 0xdc00 && units[i] >= 0xdc00 &&
                 units[i] < 0xe000;
    return offset - pairs;
}

/* Issues an accepted input's first warning through the warnings module, as the caller of the
 * package's function; -1 with an exception set where warnings are errors. */
static int warnAbout(const vantrel_translation *result)
{
    PyObject *warnings, *warn, *warning, *outcome;
    if (!result->warning_code || !warningClass)
        return 0;
    warning = PyObject_CallFunction(warningClass, "ssnnnn", result->warning, result->warning_code,
                                    (Py_ssize_t)result->warning_line,
                                    (Py_ssize_t)result->warning_column,
                                    (Py_ssize_t)result->warning_offset,
                                    (Py_ssize_t)result->warning_count);
    if (!warning)
        return -1;
    warnings = PyImport_ImportModule("warnings");
    warn = warnings ? PyObject_GetAttrString(warnings, "warn") : NULL;
    Py_XDECREF(warnings);
    outcome = warn ? PyObject_CallFunction(warn, "OOi", warning, Py_None, 2) : NULL;
    Py_XDECREF(warn);
    Py_DECREF(warning);
    if (!outcome)
        return -1;
    Py_DECREF(outcome);
    return 0;
}

static int translateText(PyObject *text, vantrel_translation *result)
{
    uint16_t *units;
    size_t length = 0;
    if (!PyUnicode_Check(text)) {
        PyErr_Format(PyExc_TypeError, "translate() needs a str, not %.200s",
                     Py_TYPE(text)->tp_name);
        return -1;
    }
    units = utf16Of(text, &length);
    if (!units)
        return -1;
    Py_BEGIN_ALLOW_THREADS vantrel_translate_utf16(units, length, result);
    Py_END_ALLOW_THREADS result->offset = indexOf(units, result->offset);
    result->related_offset = indexOf(units, result->related_offset);
    result->warning_offset = indexOf(units, result->warning_offset);
    PyMem_RawFree(units);
    if (warnAbout(result) < 0) {
        vantrel_translation_free(result);
        return -1;
    }
    return 0;
}

/* The postfix text as a str, releasing the result's. */
static PyObject *takePostfix(vantrel_translation *result)
{
    PyObject *const postfix =
        PyUnicode_DecodeASCII(result->postfix, (Py_ssize_t)result->postfix_length, NULL);
    vantrel_translation_free(result);
    return postfix;
}

/* The refused input's fields, in the order TranslationError and Translation take them:
 * (reason, line, column, stops_at_end, related or None, related_line, related_column, code,
 * offset, related_code or None, related_offset) */
static PyObject *refusalFields(const vantrel_translation *result)
{
    PyObject *related = Py_None;
    PyObject *fields;
    if (result->related[0]) {
        related = PyUnicode_FromString(result->related);
        if (!related)
            return NULL;
    } else {
        Py_INCREF(related);
    }
    fields = Py_BuildValue("(snnONnnznzn)", result->reason, (Py_ssize_t)result->line,
                           (Py_ssize_t)result->column, result->stops_at_end ? Py_True : Py_False,
                           related, (Py_ssize_t)result->related_line,
                           (Py_ssize_t)result->related_column, result->code,
                           (Py_ssize_t)result->offset, result->related_code,
                           (Py_ssize_t)result->related_offset);
    return fields;
}

/* translate(text) -> the postfix text; a refused input raises the error class */
static PyObject *translate(PyObject *self, PyObject *text)
{
    vantrel_translation result;
    PyObject *fields, *error;
    (void)self;
    if (translateText(text, &result) < 0)
        return NULL;
    if (result.status == VANTREL_OK)
        return takePostfix(&result);
    if (!errorClass) {
        PyErr_SetString(PyExc_RuntimeError, "vantrel._vantrel has no error class");
        return NULL;
    }
    fields = refusalFields(&result);
    if (!fields)
        return NULL;
    error = PyObject_Call(errorClass, fields, NULL);
    Py_DECREF(fields);
    if (!error)
        return NULL;
    PyErr_SetObject(errorClass, error);
    Py_DECREF(error);
    return NULL;
}

/* translate_detailed(text) -> (postfix, None) or (None, fields of the refusal) */
static PyObject *translateDetailed(PyObject *self, PyObject *text)
{
    vantrel_translation result;
    PyObject *postfix, *fields;
    (void)self;
    if (translateText(text, &result) < 0)
        return NULL;
    if (result.status == VANTREL_OK) {
        postfix = takePostfix(&result);
        return postfix ? Py_BuildValue("(NO)", postfix, Py_None) : NULL;
    }
    fields = refusalFields(&result);
    return fields ? Py_BuildValue("(ON)", Py_None, fields) : NULL;
}

static PyObject *setErrorClass(PyObject *self, PyObject *error)
{
    (void)self;
    if (!PyType_Check(error) ||
        !PyType_IsSubtype((PyTypeObject *)error, (PyTypeObject *)PyExc_Exception)) {
        PyErr_SetString(PyExc_TypeError, "set_error_class() needs an exception class");
        return NULL;
    }
    Py_INCREF(error);
    Py_XSETREF(errorClass, error);
    Py_RETURN_NONE;
}

static PyObject *setWarningClass(PyObject *self, PyObject *warning)
{
    (void)self;
    if (!PyType_Check(warning) ||
        !PyType_IsSubtype((PyTypeObject *)warning, (PyTypeObject *)PyExc_Warning)) {
        PyErr_SetString(PyExc_TypeError, "set_warning_class() needs a warning class");
        return NULL;
    }
    Py_INCREF(warning);
    Py_XSETREF(warningClass, warning);
    Py_RETURN_NONE;
}

static PyObject *version(PyObject *self, PyObject *unused)
{
    (void)self;
    (void)unused;
    return PyUnicode_FromString(vantrel_version());
}

static PyMethodDef methods[] = {
    {"translate", translate, METH_O,
     "translate(text) -> postfix text; raises the error class for a refused input"},
    {"translate_detailed", translateDetailed, METH_O,
     "translate_detailed(text) -> (postfix, None) or (None, (reason, line, column, stops_at_end, "
     "related, related_line, related_column, code, offset, related_code, related_offset))"},
    {"set_error_class", setErrorClass, METH_O, "the class translate raises for a refused input"},
    {"set_warning_class", setWarningClass, METH_O,
     "the class of the warnings about accepted input that is most likely mistyped"},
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
