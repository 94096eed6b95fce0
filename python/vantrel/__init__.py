"""Translates infix expressions into the postfix text read by the stack evaluator.

    >>> import vantrel
    >>> vantrel.translate("1+2*3")
    ' 1 2 3 * +'
    >>> vantrel.translate("x[0,10];y=2*x;y+1")
    ' 0 10 %x RANGE 2 %x * =%y %y 1 +'
    >>> vantrel.translate_detailed("1+(2").reason
    "expected ')' or an operator"

The postfix text begins with a space, and function calls and conditionals add one of their own;
the spaces are part of the result. translate raises TranslationError, a ValueError, for an input
that is not one complete input of the language; translate_detailed says why without raising.
An accepted input that is most likely mistyped ("sin x", read as the name sinx) gives a
TranslationWarning through the warnings module, and the same answer.
Translations run without the GIL, so threads translate in parallel, and a TranslationError
pickles, so process pools can map translate too.

The language and every reason an input may be refused: man 7 vantrel.
"""

from dataclasses import dataclass, fields
from typing import Any, Dict, Optional, Tuple

from . import _vantrel

__all__ = ["translate", "translate_detailed", "Translation", "TranslationError",
           "TranslationWarning", "__version__"]

__version__: str = _vantrel.version()


@dataclass(frozen=True)
class Translation:
    """The outcome of one translation, from translate_detailed.

    postfix is the postfix text, or None when the input was refused; reason then says why, in a
    few English words ("expected ')' or an operator", "nested too deeply", "out of memory"), and
    line and column (1-based, in characters) are where the input stops. stops_at_end says that it
    ended where more was expected. Where it helps, related is the words of a second place the
    reason refers to, such as the "(" left open ("to match this '('"), at related_line and
    related_column; related_line is 0 where there is none. code is the reason's stable name,
    such as "unclosed-parenthesis", for programs to match, and offset the index in the text where
    it stops; related_code and related_offset are the second place's. See man 7 vantrel.

        >>> vantrel.translate_detailed("2*3")
        Translation(postfix=' 2 3 *', reason=None, line=0, column=0, stops_at_end=False, \
related=None, related_line=0, related_column=0, code=None, offset=0, related_code=None, \
related_offset=0)
        >>> t = vantrel.translate_detailed("(1+2*3")
        >>> t.accepted, t.reason, t.line, t.column, t.stops_at_end
        (False, "expected ')' or an operator", 1, 7, True)
        >>> t.related, t.related_line, t.related_column
        ("to match this '('", 1, 1)
        >>> t.code, t.offset, t.related_code, t.related_offset
        ('unclosed-parenthesis', 6, 'opened-here', 0)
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
        """Whether the input translated: postfix is its text."""
        return self.postfix is not None


class TranslationError(ValueError):
    """A refused input: why (reason, a sentence) and where it stops (line and column, 1-based,
    in characters).

    stops_at_end says that the input ended where more was expected; related, related_line and
    related_column are a second place the reason refers to, if any (related is None and
    related_line 0 where there is none). code is the reason's stable name, such as
    "wrong-argument-count", and offset the index in the text where it stops. It pickles with all
    of them. See man 7 vantrel.

        >>> try:
        ...     vantrel.translate("2*log(x,2)")
        ... except vantrel.TranslationError as error:
        ...     print(error)
        ...     print(error.reason, error.line, error.column, error.stops_at_end)
        ...     print(error.related, error.related_line, error.related_column)
        'log' takes one argument at line 1, column 8
        'log' takes one argument 1 8 False
        in this call; log(x)/log(b) is to base b 1 3
    """

    reason: str
    line: int
    column: int
    stops_at_end: bool
    related: Optional[str]
    related_line: int
    related_column: int
    code: Optional[str]
    offset: int
    related_code: Optional[str]
    related_offset: int

    def __init__(self, reason: str, line: int, column: int, stops_at_end: bool = False,
                 related: Optional[str] = None, related_line: int = 0,
                 related_column: int = 0, code: Optional[str] = None, offset: int = 0,
                 related_code: Optional[str] = None, related_offset: int = 0) -> None:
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
        self.related_code = related_code
        self.related_offset = related_offset

    def __reduce__(self) -> Tuple[Any, Tuple[Any, ...], Dict[str, Any]]:
        # The default pickles only the message; anything set on the error later (notes, say)
        # comes along in the state.
        return (type(self), (self.reason, self.line, self.column, self.stops_at_end, self.related,
                             self.related_line, self.related_column, self.code, self.offset,
                             self.related_code, self.related_offset), self.__dict__)


class TranslationWarning(UserWarning):
    """Input that is accepted but most likely mistyped, such as "sin x", which is read as the name
    sinx: issued through the warnings module, for the first such place of an input, by translate
    and translate_detailed, whose answer stays the same.

    code is the warning's stable name ("spaces-join-names"), line and column (1-based) and offset
    (an index in the text) its place, and count how many places of the input have a warning.
    warnings.simplefilter("ignore", vantrel.TranslationWarning) silences them. See man 7 vantrel.

        >>> import warnings
        >>> with warnings.catch_warnings(record=True) as caught:
        ...     warnings.simplefilter("always")
        ...     vantrel.translate("2*sin x")
        ' 2 %sinx *'
        >>> warning = caught[0].message
        >>> warning.code, warning.line, warning.column, warning.offset, warning.count
        ('spaces-join-names', 1, 3, 2, 1)
    """

    message: str
    code: str
    line: int
    column: int
    offset: int
    count: int

    def __init__(self, message: str, code: str, line: int, column: int, offset: int,
                 count: int = 1) -> None:
        super().__init__(message)
        self.message = message
        self.code = code
        self.line = line
        self.column = column
        self.offset = offset
        self.count = count

    def __reduce__(self) -> Tuple[Any, Tuple[Any, ...], Dict[str, Any]]:
        return (type(self), (self.message, self.code, self.line, self.column, self.offset,
                             self.count), self.__dict__)


_vantrel.set_error_class(TranslationError)
_vantrel.set_warning_class(TranslationWarning)
_translate = _vantrel.translate
_translate_detailed = _vantrel.translate_detailed


def translate(text: str) -> str:
    """Translates text, an infix expression, into postfix text; raises TranslationError (a
    ValueError) for an input that is not one complete input of the language.

        >>> vantrel.translate("(1+2)*3")
        ' 1 2 + 3 *'
        >>> vantrel.translate("sqrt(2)+log(x)")
        '  2 sqrt  %x ln 0.4342945 * +'
        >>> vantrel.translate("1+(2")
        Traceback (most recent call last):
            ...
        vantrel.TranslationError: expected ')' or an operator at line 1, column 5

    The result begins with a space (the leading and double spaces are part of it). Spaces, tabs
    and line breaks in text are ignored; a refused input's place counts lines and characters from
    1. The language and every reason: man 7 vantrel.
    """
    return _translate(text)


def translate_detailed(text: str) -> Translation:
    """Translates text, and says why a refused input was refused instead of raising.

        >>> vantrel.translate_detailed("-x^2").postfix
        ' 0 %x - 2 **'
        >>> t = vantrel.translate_detailed("1+")
        >>> t.postfix is None, t.reason, t.line, t.column, t.stops_at_end
        (True, 'expected an operand', 1, 3, True)

    See Translation for the fields, and man 7 vantrel for the language and every reason.
    """
    postfix, refusal = _translate_detailed(text)
    # The frozen dataclass's __init__ sets each field through object.__setattr__, which costs more
    # than the translation of a short input; the fields go straight into the new object instead.
    translation = _new_translation(Translation)
    values = translation.__dict__
    if refusal is None:
        values.update(_ACCEPTED_FIELDS)
        values["postfix"] = postfix
    else:
        values["postfix"] = None
        values.update(zip(_REFUSAL_FIELDS, refusal))
    return translation


_new_translation = object.__new__
_ACCEPTED_FIELDS = {field.name: field.default for field in fields(Translation)}
_REFUSAL_FIELDS = tuple(field.name for field in fields(Translation))[1:]
