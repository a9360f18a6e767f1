// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_TextParsing.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

bool AAX_ParseFiniteDecimal(const char* inText, double* outValue)
{
    if (!inText) return false;
    const char* p = inText;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Only digits, one sign, a decimal point and an exponent may appear; this
    // keeps out "nan", "inf" and hexadecimal forms that strtod would accept.
    const char* q = p;
    bool digits = false;
    if (*q == '+' || *q == '-') ++q;
    while (*q >= '0' && *q <= '9')
        ++q, digits = true;
    if (*q == '.')
    {
        ++q;
        while (*q >= '0' && *q <= '9')
            ++q, digits = true;
    }
    if (!digits) return false;
    if (*q == 'e' || *q == 'E')
    {
        ++q;
        if (*q == '+' || *q == '-') ++q;
        if (!(*q >= '0' && *q <= '9')) return false;
        while (*q >= '0' && *q <= '9')
            ++q;
    }
    const char* end = q;
    while (*q == ' ' || *q == '\t')
        ++q;
    if (*q != '\0') return false;

    // strtod follows the C locale's decimal point, which is '.' in plug-in
    // processes unless a host changed it; copy the number so it is terminated.
    char buffer[128];
    const size_t length = size_t(end - p);
    if (length >= sizeof buffer) return false;
    std::memcpy(buffer, p, length);
    buffer[length] = '\0';
    errno = 0;
    char* parsedEnd = nullptr;
    const double value = std::strtod(buffer, &parsedEnd);
    if (parsedEnd != buffer + length || !std::isfinite(value)) return false;
    *outValue = value;
    return true;
}
