"""Uses of vantrel that mypy --strict must refuse, one per line named in the test."""

import vantrel

count: int = vantrel.translate("1+2")
vantrel.translate(b"1+2")
postfix: str = vantrel.translate_detailed("1+2").postfix
try:
    vantrel.translate("1+")
except vantrel.TranslationError as error:
    line: str = error.line
    code: str = error.code
