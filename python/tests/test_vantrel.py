"""The Python module over the translator's C interface."""

import os
import threading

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


# Places are 1-based, in characters as Python counts them: a character outside the BMP is one.
@pytest.mark.parametrize(
    "text, line, column, at_end",
    [
        ("1+", 1, 3, True),
        ("1+2)", 1, 4, False),
        ("1+\n2+\n)", 3, 1, False),
        ("a+\U0001d465+?", 1, 3, False),
        ("\U0001d465\U0001d465+1", 1, 1, False),
        ("(1)+\U0001d465", 1, 5, False),
        ("1+\ud800", 1, 3, False),
        ("\udc00", 1, 1, False),
        ("1\ud800\n2", 1, 2, False),
        ("a\x00", 1, 2, False),
    ],
)
def test_refuses_with_place(text, line, column, at_end):
    with pytest.raises(vantrel.TranslationError) as raised:
        vantrel.translate(text)
    error = raised.value
    assert isinstance(error, ValueError)
    assert (error.reason, error.line, error.column, error.stops_at_end) == (
        "refused", line, column, at_end)
    assert vantrel.translate_detailed(text) == vantrel.Translation(
        None, "refused", line, column, at_end)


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
