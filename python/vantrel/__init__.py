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

_REASONS = {
    _vantrel.REFUSED: "refused",
    _vantrel.NESTED_TOO_DEEPLY: "nested too deeply",
    _vantrel.OUT_OF_MEMORY: "out of memory",
}


@dataclass(frozen=True)
class Translation:
    """The outcome of one translation.

    postfix is the postfix text, or None when the input was refused; reason is then "refused",
    "nested too deeply" or "out of memory", and line and column (1-based, in characters) are where
    the input stops. stops_at_end says that it ended where more was expected.
    """

    postfix: Optional[str]
    reason: Optional[str] = None
    line: int = 0
    column: int = 0
    stops_at_end: bool = False

    @property
    def accepted(self) -> bool:
        return self.postfix is not None


class TranslationError(ValueError):
    """A refused input, with the reason and the place where it stops."""

    def __init__(self, reason: str, line: int, column: int, stops_at_end: bool = False):
        super().__init__(f"{reason} at line {line}, column {column}")
        self.reason = reason
        self.line = line
        self.column = column
        self.stops_at_end = stops_at_end


def translate_detailed(text: str) -> Translation:
    """Translates text and says why a refused input was refused; raises nothing for it."""
    status, postfix, line, column, at_end = _vantrel.translate(text)
    if status == _vantrel.OK:
        return Translation(postfix)
    return Translation(None, _REASONS[status], line, column, bool(at_end))


def translate(text: str) -> str:
    """Translates text, or raises TranslationError for a refused input."""
    status, postfix, line, column, at_end = _vantrel.translate(text)
    if status != _vantrel.OK:
        raise TranslationError(_REASONS[status], line, column, bool(at_end))
    return postfix
