"""Translates infix expressions into the postfix text read by the stack evaluator.

    >>> import vantrel
    >>> vantrel.translate("1+2*3")
    ' 1 2 3 * +'

Translations run without the GIL, so threads translate in parallel.
"""

import warnings
from dataclasses import dataclass
from typing import Optional

from . import _vantrel

__all__ = ["translate", "translate_detailed", "Translation", "TranslationError",
           "TranslationWarning", "__version__"]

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

    code is the reason's stable name, such as "unknown-function", which programs can match
    (vantrel(7) lists the names), and offset the index in the text where it stops;
    related_code and related_offset are those of the second place.
    """

    postfix: Optional[str]
    reason: Optional[str] = None
    line: int = 0
    column: int = 0
    stops_at_end: bool = False
    related: Optional[str] = None
    related_line: int = 0
    related_column: int = 0
    code: Optional[str] = None
    offset: int = 0
    related_code: Optional[str] = None
    related_offset: int = 0

    @property
    def accepted(self) -> bool:
        return self.postfix is not None


class TranslationError(ValueError):
    """A refused input, with the reason and the place where it stops.

    code is the reason's stable name, such as "unclosed-parenthesis", and offset the index in
    the text where it stops.
    """

    def __init__(self, reason: str, line: int, column: int, stops_at_end: bool = False,
                 related: Optional[str] = None, related_line: int = 0, related_column: int = 0,
                 code: Optional[str] = None, offset: int = 0):
        super().__init__(f"{reason} at line {line}, column {column}")
        self.reason = reason
        self.line = line
        self.column = column
        self.stops_at_end = stops_at_end
        self.related = related
        self.related_line = related_line
        self.related_column = related_column
        self.code = code
        self.offset = offset


class TranslationWarning(UserWarning):
    """Input that is accepted but most likely mistyped, such as "sin x", read as the name sinx.

    Issued through the warnings module for the first such place of an input; the translation is
    the same as without it. code is the warning's stable name ("spaces-join-names"), line and
    column (1-based) and offset (an index in the text) its place, and count how many places of
    the input have a warning.
    """

    def __init__(self, message: str, code: str, line: int, column: int, offset: int,
                 count: int = 1):
        super().__init__(message)
        self.message = message
        self.code = code
        self.line = line
        self.column = column
        self.offset = offset
        self.count = count


def _translate(text: str) -> Translation:
    (status, postfix, line, column, at_end, reason, related, related_line, related_column, code,
     offset, related_code, related_offset, warning) = _vantrel.translate(text)
    if warning is not None:
        warning_code, message, warning_line, warning_column, warning_offset, count = warning
        warnings.warn(TranslationWarning(message, warning_code, warning_line, warning_column,
                                         warning_offset, count), stacklevel=3)
    if status == _vantrel.OK:
        return Translation(postfix)
    return Translation(None, reason, line, column, bool(at_end), related or None, related_line,
                       related_column, code, offset, related_code, related_offset)


def translate_detailed(text: str) -> Translation:
    """Translates text and says why a refused input was refused; raises nothing for it.

    An accepted input that is most likely mistyped issues a TranslationWarning.
    """
    return _translate(text)


def translate(text: str) -> str:
    """Translates text, or raises TranslationError for a refused input.

    An accepted input that is most likely mistyped issues a TranslationWarning.
    """
    result = _translate(text)
    if result.postfix is None:
        raise TranslationError(result.reason, result.line, result.column, result.stops_at_end,
                               result.related, result.related_line, result.related_column,
                               result.code, result.offset)
    return result.postfix
