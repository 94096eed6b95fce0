"""Python's cost per call of vantrel.translate on a 20-character formula.

Usage: PYTHONPATH=BUILD/python python3 bench/bench_python.py
Prints the median time per call of vantrel.translate and of the extension's own entry (without
the Translation object), over several repetitions; bench_entries's c_utf16/formula/20 is the
same call from C, so the difference is what Python adds.
"""

import statistics
import timeit

import vantrel
from vantrel import _vantrel

FORMULA = "a+b*c-d/e^f+sqrt(x1)"
NUMBER = 200_000
REPEAT = 7


def per_call(statement):
    times = timeit.repeat(statement, globals=globals(), number=NUMBER, repeat=REPEAT)
    return statistics.median(times) / NUMBER * 1e9


assert len(FORMULA) == 20 and vantrel.translate(FORMULA)
print(f"formula: {FORMULA!r}, {NUMBER} calls x {REPEAT} repetitions, median")
print(f"vantrel.translate:    {per_call('vantrel.translate(FORMULA)'):8.0f} ns per call")
print(f"_vantrel.translate:   {per_call('_vantrel.translate(FORMULA)'):8.0f} ns per call")
print(f"empty call (len(s)):  {per_call('len(FORMULA)'):8.0f} ns per call")
