#pragma once

#include <QString>

// A second translator of the same language, written as plainly as possible: strings for
// fragments, no remembered results and no nesting limit. It takes time exponential in the
// nesting of conditionals, so the fuzzer compares it with the real translator on short inputs
// only, where it is an independent check of the output text.
QString plainTranslation(const QString &infix);
