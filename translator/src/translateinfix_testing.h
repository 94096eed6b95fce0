#pragma once

// The Qt layer's switches for the project's own tests, fuzzer and benchmarks; not installed.

#include "translation_testing.h"
#include <vantrel/translateinfix.h>

namespace vantrel::testing {

inline InfixTranslation translateInfixDetailed(const QString &infix, Memoisation memoisation)
{
    qt::QStringStorage storage;
    const StoredVerdict verdict = translate(qt::view(infix), storage, memoisation);
    return qt::infixTranslation(verdict, storage);
}

} // namespace vantrel::testing
