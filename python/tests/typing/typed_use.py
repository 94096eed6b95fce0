"""A typed use of vantrel that mypy --strict must accept, and that runs."""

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
        return f"{reason} {line}:{column} {at_end} {related} {related_place}"


def detailed(text: str) -> str:
    result: vantrel.Translation = vantrel.translate_detailed(text)
    if result.postfix is not None:
        return result.postfix.strip()
    reason: Optional[str] = result.reason
    place: List[int] = [result.line, result.column, result.related_line, result.related_column]
    accepted: bool = result.accepted
    return f"{reason} {place} {result.stops_at_end} {result.related} {accepted}"


version: str = vantrel.__version__
assert postfix_or_reason("1+2") == " 1 2 +"
assert postfix_or_reason("(1") == "expected ')' or an operator 1:3 True to match this '(' [1, 1]"
assert detailed("2*3") == "2 3 *"
assert detailed("1+") == "expected an operand [1, 3, 0, 0] True None False"
print("typed use: ok", version)
