"""The Python module over the translator's C interface."""

import concurrent.futures
import doctest
import os
import pickle
import pydoc
import threading
import warnings

import pytest

import vantrel


def nested_sums(levels):
    """levels nested sums, "1+(1+(...(1)...))", and their postfix text, built separately."""
    return "1+(" * levels + "1" + ")" * levels, " 1" * (levels + 1) + " +" * levels


@pytest.mark.parametrize(
    "text, postfix",
    [
        ("1+2*3", " 1 2 3 * +"),
        ("2**3", " 2 3 **"),
        ("x[0,10];y=2*x;y+1", " 0 10 %x RANGE 2 %x * =%y %y 1 +"),
        ("if(a<b)then(1)else(2)", "  %a %b < 1 2 IFTE"),
        ("  1 \n + \t 2 ", " 1 2 +"),
    ],
)
def test_translates(text, postfix):
    assert vantrel.translate(text) == postfix
    assert vantrel.translate_detailed(text) == vantrel.Translation(postfix)


# Places are 1-based, in characters as Python counts them: a character outside the BMP is one;
# the offset is an index into the str.
@pytest.mark.parametrize(
    "text, reason, line, column, at_end, code, offset",
    [
        ("1+", "expected an operand", 1, 3, True, "expected-operand", 2),
        ("1+2)", "')' without a matching '('", 1, 4, False, "unmatched-parenthesis", 3),
        ("1+\n2+\n)", "expected an operand before ')'", 3, 1, False, "expected-operand", 6),
        ("a+\U0001d465+?", "'\U0001d465' (U+1D465) is not part of the language", 1, 3, False,
         "character-outside-language", 2),
        ("\U0001d465\U0001d465+1", "'\U0001d465' (U+1D465) is not part of the language", 1, 1,
         False, "character-outside-language", 0),
        ("(1)+\U0001d465", "'\U0001d465' (U+1D465) is not part of the language", 1, 5, False,
         "character-outside-language", 4),
        ("x+foo(1)", "unknown function 'foo'", 1, 3, False, "unknown-function", 2),
        ("1+\ud800", "U+D800 is not part of the language", 1, 3, False,
         "character-outside-language", 2),
        ("\udc00", "U+DC00 is not part of the language", 1, 1, False,
         "character-outside-language", 0),
        ("1\ud800\n2", "U+D800 is not part of the language", 1, 2, False,
         "character-outside-language", 1),
        ("a\x00", "U+0000 is not part of the language", 1, 2, False,
         "character-outside-language", 1),
    ],
)
def test_refuses_with_place(text, reason, line, column, at_end, code, offset):
    with pytest.raises(vantrel.TranslationError) as raised:
        vantrel.translate(text)
    error = raised.value
    assert isinstance(error, ValueError)
    assert (error.reason, error.line, error.column, error.stops_at_end) == (
        reason, line, column, at_end)
    assert (error.code, error.offset) == (code, offset)
    assert vantrel.translate_detailed(text) == vantrel.Translation(
        None, reason, line, column, at_end, code=code, offset=offset)


# A reason that refers to a second place: the "(" left open, the call given too many arguments.
@pytest.mark.parametrize(
    "text, reason, line, column, related, related_line, related_column, related_code",
    [
        ("(1+2*3", "expected ')' or an operator", 1, 7, "to match this '('", 1, 1,
         "opened-here"),
        ("2*log(x,2)", "'log' takes one argument", 1, 8,
         "in this call; log(x)/log(b) is to base b", 1, 3, "in-this-call"),
    ],
)
def test_refuses_with_related_place(text, reason, line, column, related, related_line,
                                    related_column, related_code):
    with pytest.raises(vantrel.TranslationError) as raised:
        vantrel.translate(text)
    error = raised.value
    assert (error.reason, error.line, error.column) == (reason, line, column)
    assert (error.related, error.related_line, error.related_column) == (
        related, related_line, related_column)
    detailed = vantrel.translate_detailed(text)
    assert (detailed.related_code, detailed.related_offset) == (related_code, related_column - 1)


# Accepted input that is most likely mistyped: the first place as a TranslationWarning through the
# warnings module; the answer stays as it is.
@pytest.mark.parametrize(
    "text, postfix, code, message, line, column, offset, count",
    [
        ("sin x", " %sinx", "spaces-join-names",
         "'sin x' is read as the name 'sinx', because spaces are ignored; did you mean 'sin(x)'?",
         1, 1, 0, 1),
        ("x+1 2+2e", " %x 12 + 2e +", "spaces-join-numbers",
         "'1 2' is read as the number '12', because spaces are ignored", 1, 3, 2, 2),
        ("a=1;\n1.2.3", " 1 =%a 1.2.3", "several-decimal-points",
         "the number '1.2.3' has more than one decimal point", 2, 1, 5, 1),
    ],
)
def test_warns_about_likely_mistakes(text, postfix, code, message, line, column, offset, count):
    with pytest.warns(vantrel.TranslationWarning) as caught:
        assert vantrel.translate(text) == postfix
    assert len(caught) == 1
    warning = caught[0].message
    assert isinstance(warning, UserWarning)
    assert (warning.code, str(warning), warning.line, warning.column, warning.offset,
            warning.count) == (code, message, line, column, offset, count)
    assert caught[0].filename == __file__
    with pytest.warns(vantrel.TranslationWarning):
        assert vantrel.translate_detailed(text) == vantrel.Translation(postfix)


def test_no_warning_about_ordinary_or_refused_input():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert vantrel.translate("2 * sin(x) + 1.5e-3") == " 2  %x sin * 1.5e-3 +"
        assert vantrel.translate_detailed("sin x+").code == "expected-operand"


def test_refuses_what_is_not_text():
    with pytest.raises(TypeError):
        vantrel.translate(b"1+2")


def test_empty_text_agrees_with_the_c_interface():
    assert vantrel.translate_detailed("").accepted == vantrel.translate_detailed(" ").accepted


def test_a_million_levels():
    levels = 1_000_000
    text, postfix = nested_sums(levels)
    assert vantrel.translate(text) == postfix
    assert vantrel.translate("(" * levels + "1" + ")" * levels) == " 1"


def test_threads_each_get_their_own_results():
    wrong = []

    def work(offset):
        for levels in range(offset, 2000, 97):
            text, postfix = nested_sums(levels)
            if vantrel.translate(text) != postfix:
                wrong.append(levels)

    threads = [threading.Thread(target=work, args=(offset,)) for offset in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert wrong == []


def test_version_is_the_librarys():
    assert vantrel.__version__ == os.environ["VANTREL_EXPECTED_VERSION"]


REFUSALS = ["1+", "(1+2*3", "2*log(x,2)", "a+\U0001d465+?"]


def error_of(text):
    with pytest.raises(vantrel.TranslationError) as raised:
        vantrel.translate(text)
    return raised.value


def fields_of(error):
    return (type(error), error.args, error.reason, error.line, error.column, error.stops_at_end,
            error.related, error.related_line, error.related_column, error.code, error.offset,
            error.related_code, error.related_offset)


@pytest.mark.parametrize("text", REFUSALS)
def test_error_pickles_with_every_field(text):
    error = error_of(text)
    error.add_note("seen while testing")
    copy = pickle.loads(pickle.dumps(error))
    assert fields_of(copy) == fields_of(error)
    assert copy.__notes__ == ["seen while testing"]
    # The error agrees with the detailed answer, field by field.
    detailed = vantrel.translate_detailed(text)
    assert (copy.reason, copy.line, copy.column, copy.stops_at_end, copy.related,
            copy.related_line, copy.related_column, copy.code, copy.offset, copy.related_code,
            copy.related_offset) == (
        detailed.reason, detailed.line, detailed.column, detailed.stops_at_end, detailed.related,
        detailed.related_line, detailed.related_column, detailed.code, detailed.offset,
        detailed.related_code, detailed.related_offset)


def test_warning_pickles_with_every_field():
    with pytest.warns(vantrel.TranslationWarning) as caught:
        vantrel.translate("1 2+sin x")
    warning = caught[0].message
    copy = pickle.loads(pickle.dumps(warning))
    assert (type(copy), str(copy), copy.code, copy.line, copy.column, copy.offset, copy.count) == (
        vantrel.TranslationWarning, str(warning), "spaces-join-numbers", 1, 1, 0, 2)


def test_process_pool_survives_refused_inputs():
    texts = ["1+2*3", *REFUSALS, "x[0,10];y=2*x;y+1"]
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        futures = [pool.submit(vantrel.translate, text) for text in texts]
        for text, future in zip(texts, futures):
            if text in REFUSALS:
                assert fields_of(future.exception()) == fields_of(error_of(text))
            else:
                assert future.result() == vantrel.translate(text)
        # The pool still works after the refusals came back.
        assert list(pool.map(vantrel.translate, ["1+2", "2*3"])) == [" 1 2 +", " 2 3 *"]


# Each of these documents itself with examples, which must hold.
@pytest.mark.parametrize(
    "name", ["vantrel", "translate", "translate_detailed", "TranslationError", "Translation",
             "TranslationWarning"])
def test_docstring_examples(name):
    documented = vantrel if name == "vantrel" else getattr(vantrel, name)
    tests = doctest.DocTestFinder(recurse=False).find(
        documented, name, globs={"vantrel": vantrel})
    assert [test for test in tests if test.examples], f"{name} has no examples"
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for test in tests:
        runner.run(test)
    assert runner.failures == 0


@pytest.mark.parametrize(
    "name", ["translate", "translate_detailed", "TranslationError", "TranslationWarning"])
def test_help_names_the_manual(name):
    assert "man 7 vantrel" in pydoc.render_doc(getattr(vantrel, name), renderer=pydoc.plaintext)
