"""Translates infix expressions into the postfix text read by the stack evaluator.

    >>> import vantrel
    >>> vantrel.translate("1+2*3")
    ' 1 2 3 * +'

Translations run without the GIL, so threads translate in parallel.
"""

from dataclasses import dataclass
from typing import Optional

from . import _vantrel

__all__ = ["translate", "translate_detailed", "Translation", "TranslationError", "__version__"]

__version__ = _vantrel.version()

@dataclass(frozen=True)
class Translation:
    """The outcome of one translation.

    postfix is the postfix text, or None when the input was refused; reason then says why, in a
    few English words ("expected ')' or an operator", "nested too deeply", "out of memory"), and
    line and column (1-based, in characters) are where the input stops. stops_at_end says that it
    ended where more was expected. Where it helps, related is the words of a second place the
    reason refers to, such as the "(" left open ("to match this '('"), at related_line and
    related_column; related_line is 0 where there is none.
    """

    postfix: Optional[str]
    reason: Optional[str] = None
    line: int = 0
    column: int = 0
    stops_at_end: bool = False
    related: Optional[str] = None
    related_line: int = 0
    related_column: int = 0

    @property
    def accepted(self) -> bool:
        return self.postfix is not None


class TranslationError(ValueError):
    """A refused input, with the reason and the place where it stops."""

    def __init__(self, reason: str, line: int, column: int, stops_at_end: bool = False,
                 related: Optional[str] = None, related_line: int = 0, related_column: int = 0):
        super().__init__(f"{reason} at line {line}, column {column}")
        self.reason = reason
        self.line = line
        self.column = column
        self.stops_at_end = stops_at_end
        self.related = related
        self.related_line = related_line
        self.related_column = related_column


def translate_detailed(text: str) -> Translation:
    """Translates text and says why a refused input was refused; raises nothing for it."""
    (status, postfix, line, column, at_end, reason, related, related_line,
     related_column) = _vantrel.translate(text)
    if status == _vantrel.OK:
        return Translation(postfix)
    return Translation(None, reason, line, column, bool(at_end), related or None, related_line,
                       related_column)


def translate(text: str) -> str:
    """Translates text, or raises TranslationError for a refused input."""
    result = translate_detailed(text)
    if result.postfix is None:
        raise TranslationError(result.reason, result.line, result.column, result.stops_at_end,
                               result.related, result.related_line, result.related_column)
    return result.postfix
