#include "harness.h"

// Every bound of every benchmark program, in one place. The programs mark their figures with
// these and print their "Bounds" line from them, so a bound is written only here.
namespace bench {

const std::vector<Bound> &bounds()
{
    static const std::vector<Bound> all = {
        // Time per byte of translateInfix, on the 1 MB inputs.
        {"vantrel_bench", "1MB/64KB", 3, Bound::every, {}},
        {"vantrel_bench", "x_floor", 25, Bound::only, {"arithmetic"}},
        {"vantrel_bench", "x_floor", 50, Bound::allBut, {"arithmetic"}},
        {"vantrel_bench", "x_ref_same", 3, Bound::only, {"arithmetic"}},
        {"vantrel_bench", "x_ref_same", 4, Bound::only, {"flat_chain"}},
        {"vantrel_bench", "x_ref_ar", 5, Bound::allBut, {"arithmetic", "flat_chain"}},
        {"vantrel_bench",
         "x_arith",
         10,
         Bound::only,
         {"nested_parentheses", "horner_polynomial", "piecewise_table"}},

        // Moderately nested lines against flat lines of the same size, and small nested inputs
        // against large ones, per byte.
        {"vantrel_bench_nesting", "x flat", 3, Bound::every, {}},
        {"vantrel_bench_nesting", "filter x flat", 3, Bound::every, {}},
        {"vantrel_bench_nesting", "1KB/64KB", 2, Bound::every, {}},

        // The C interface in process: time per byte against the reference and from 64 KB to
        // 1 MB, and the minor page faults of one 1 MB call after warm-up.
        {"vantrel_bench_c", "x_ref", 3, Bound::only, {"arithmetic", "flat_chain"}},
        {"vantrel_bench_c", "1MB/64KB", 1.3, Bound::every, {}},
        {"vantrel_bench_c", "faults/call", 64, Bound::every, {}},

        // Peak heap of one translateInfix call, on the 1 MB inputs.
        {"vantrel_bench_memory", "heap/B", 128, Bound::every, {}},

        // The filter end to end, and the first call in a fresh process.
        {"vantrel_bench_end_to_end", "x_ref", 2, Bound::only, {"arithmetic", "flat_chain"}},
        {"vantrel_bench_end_to_end", "rss/B", 16, Bound::every, {}},
        {"vantrel_bench_end_to_end", "heap/B", 12, Bound::every, {}},
        {"vantrel_bench_end_to_end", "first/warm", 1.5, Bound::every, {}},
    };
    return all;
}

} // namespace bench
