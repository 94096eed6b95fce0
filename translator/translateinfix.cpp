// Temporary placeholder so the other targets link; the real translator replaces it.
#include "translateinfix.h"

QString translateInfix(const QString &infix)
{
    return translateInfixDetailed(infix).postfix;
}

InfixTranslation translateInfixDetailed(const QString &, Memoisation)
{
    return {};
}
