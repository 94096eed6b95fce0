"""A typed use of vantrel that mypy --strict must accept, and that runs."""

import warnings
from typing import List, Optional

import vantrel


def postfix_or_reason(text: str) -> str:
    try:
        return vantrel.translate(text)
    except vantrel.TranslationError as error:
        reason: str = error.reason
        line: int = error.line
        column: int = error.column
        at_end: bool = error.stops_at_end
        related: Optional[str] = error.related
        related_place: List[int] = [error.related_line, error.related_column]
        code: Optional[str] = error.code
        offsets: List[int] = [error.offset, error.related_offset]
        related_code: Optional[str] = error.related_code
        return f"{reason} {line}:{column} {at_end} {related} {related_place} {code} {offsets} " \
            f"{related_code}"


def detailed(text: str) -> str:
    result: vantrel.Translation = vantrel.translate_detailed(text)
    if result.postfix is not None:
        return result.postfix.strip()
    reason: Optional[str] = result.reason
    place: List[int] = [result.line, result.column, result.related_line, result.related_column,
                        result.offset, result.related_offset]
    accepted: bool = result.accepted
    codes: List[Optional[str]] = [result.code, result.related_code]
    return f"{reason} {place} {result.stops_at_end} {result.related} {accepted} {codes}"


def first_warning(text: str) -> str:
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        vantrel.translate(text)
    for record in caught:
        if isinstance(record.message, vantrel.TranslationWarning):
            warning: vantrel.TranslationWarning = record.message
            place: List[int] = [warning.line, warning.column, warning.offset, warning.count]
            code: str = warning.code
            return f"{code} {place} {warning.message}"
    return "none"


version: str = vantrel.__version__
assert postfix_or_reason("1+2") == " 1 2 +"
assert postfix_or_reason("(1") == (
    "expected ')' or an operator 1:3 True to match this '(' [1, 1] unclosed-parenthesis [2, 0] "
    "opened-here")
assert detailed("2*3") == "2 3 *"
assert detailed("1+") == "expected an operand [1, 3, 0, 0, 2, 0] True None False " \
    "['expected-operand', None]"
assert first_warning("2*sin x").startswith("spaces-join-names [1, 3, 2, 1] 'sin x' is read as")
assert first_warning("2*3") == "none"
print("typed use: ok", version)
