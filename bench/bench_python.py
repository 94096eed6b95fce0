"""What the Python layer adds to a short call: vantrel.translate against the extension's entry it
wraps, on a 20-character formula.

Usage: PYTHONPATH=BUILD/python /usr/bin/python3 bench/bench_python.py [--repeat N]
The two calls are timed in turns, NUMBER calls at a time, and the figure is the median over the
repetitions of the difference between them, so that a slower moment of the machine counts in
both. translate_detailed and its entry are shown the same way, without a bound: it makes a
Translation per call. bench_entries's c_utf16/formula/20 is the same translation called from C.
Bounds are reported, not enforced: the exit status is 0 when the figures were measured.
"""

import argparse
import statistics
import sys
import timeit

import vantrel
from vantrel import _vantrel

FORMULA = "a+b*c-d/e^f+sqrt(x1)"
NUMBER = 100_000
# Nanoseconds per call that vantrel.translate may add to the extension's entry.
LAYER_BOUND_NS = 300


def per_call_pairs(first, second, repeat):
    """Nanoseconds per call of each statement, and of their difference, medians over repeat."""
    firsts, seconds = [], []
    for _ in range(repeat):
        for statement, times in ((first, firsts), (second, seconds)):
            seconds_taken = timeit.timeit(statement, globals=globals(), number=NUMBER)
            times.append(seconds_taken / NUMBER * 1e9)
    differences = [a - b for a, b in zip(firsts, seconds)]
    return (statistics.median(firsts), statistics.median(seconds),
            statistics.median(differences))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=15, help="repetitions (default 15)")
    repeat = parser.parse_args().repeat
    if repeat < 1:
        parser.error("--repeat needs at least 1")
    try:
        if len(FORMULA) != 20 or vantrel.translate(FORMULA) != _vantrel.translate(FORMULA):
            print("the formula does not translate as expected", file=sys.stderr)
            return 1
    except ValueError as error:
        print(f"the formula is refused: {error}", file=sys.stderr)
        return 1

    print(f"formula: {FORMULA!r}, {NUMBER} calls x {repeat} repetitions, medians, "
          f"Python {sys.version.split()[0]}")
    layer, entry, added = per_call_pairs("vantrel.translate(FORMULA)",
                                         "_vantrel.translate(FORMULA)", repeat)
    met = added <= LAYER_BOUND_NS
    print(f"vantrel.translate:            {layer:8.0f} ns per call")
    print(f"_vantrel.translate:           {entry:8.0f} ns per call")
    print(f"added by the Python layer:    {added:8.0f} ns per call{'' if met else ' !'}")
    detailed, detailed_entry, detailed_added = per_call_pairs(
        "vantrel.translate_detailed(FORMULA)", "_vantrel.translate_detailed(FORMULA)", repeat)
    print(f"vantrel.translate_detailed:   {detailed:8.0f} ns per call")
    print(f"_vantrel.translate_detailed:  {detailed_entry:8.0f} ns per call")
    print(f"added by the Python layer:    {detailed_added:8.0f} ns per call (a Translation)")
    print(f'Bounds ("!" marks a miss): added by the Python layer to translate <= '
          f"{LAYER_BOUND_NS} ns.")
    print(f"{'All measured bounds are met.' if met else 'Some bounds are MISSED.'} Bounds are "
          "reported, not enforced: the exit status does not depend on them.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
