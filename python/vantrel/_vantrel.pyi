# The extension's entries, as the package uses them.
from typing import Optional, Tuple, Type

_Refusal = Tuple[str, int, int, bool, Optional[str], int, int]

OK: int
REFUSED: int
NESTED_TOO_DEEPLY: int
OUT_OF_MEMORY: int

def translate(text: str, /) -> str: ...
def translate_detailed(text: str, /) -> Tuple[Optional[str], Optional[_Refusal]]: ...
def set_error_class(error: Type[Exception], /) -> None: ...
def version() -> str: ...
