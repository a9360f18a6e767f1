// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/Result.h"

#include <cstdio>

namespace grolt::host
{
// Turns two kinds of AAX number into readable text: result codes and identifiers packed as four
// characters in 32 bits. A result code is matched to its symbolic name, with the decimal value
// kept beside it. An identifier is spelled out only after isPrintableFourCC accepts its bytes, and
// is otherwise shown in hexadecimal. The functions share no state, so they can be called in any
// order.
std::string resultText(AAX_Result result)
{
    // Stays null when no case matches, which is how the code after the switch recognises an
    // unlisted result.
    const char* name = nullptr;
    switch (result)
    {
    case AAX_SUCCESS:
        name = "AAX_SUCCESS";
        break;
    case AAX_ERROR_INVALID_PARAMETER_ID:
        name = "AAX_ERROR_INVALID_PARAMETER_ID";
        break;
    case AAX_ERROR_INVALID_STRING_CONVERSION:
        name = "AAX_ERROR_INVALID_STRING_CONVERSION";
        break;
    case AAX_ERROR_INVALID_METER_INDEX:
        name = "AAX_ERROR_INVALID_METER_INDEX";
        break;
    case AAX_ERROR_NULL_OBJECT:
        name = "AAX_ERROR_NULL_OBJECT";
        break;
    case AAX_ERROR_OLDER_VERSION:
        name = "AAX_ERROR_OLDER_VERSION";
        break;
    case AAX_ERROR_INVALID_CHUNK_INDEX:
        name = "AAX_ERROR_INVALID_CHUNK_INDEX";
        break;
    case AAX_ERROR_INVALID_CHUNK_ID:
        name = "AAX_ERROR_INVALID_CHUNK_ID";
        break;
    case AAX_ERROR_INCORRECT_CHUNK_SIZE:
        name = "AAX_ERROR_INCORRECT_CHUNK_SIZE";
        break;
    case AAX_ERROR_UNIMPLEMENTED:
        name = "AAX_ERROR_UNIMPLEMENTED";
        break;
    case AAX_ERROR_INVALID_PARAMETER_INDEX:
        name = "AAX_ERROR_INVALID_PARAMETER_INDEX";
        break;
    case AAX_ERROR_NOT_INITIALIZED:
        name = "AAX_ERROR_NOT_INITIALIZED";
        break;
    case AAX_ERROR_ACF_ERROR:
        name = "AAX_ERROR_ACF_ERROR";
        break;
    case AAX_ERROR_INVALID_METER_TYPE:
        name = "AAX_ERROR_INVALID_METER_TYPE";
        break;
    case AAX_ERROR_CONTEXT_ALREADY_HAS_METERS:
        name = "AAX_ERROR_CONTEXT_ALREADY_HAS_METERS";
        break;
    case AAX_ERROR_NULL_COMPONENT:
        name = "AAX_ERROR_NULL_COMPONENT";
        break;
    case AAX_ERROR_PORT_ID_OUT_OF_RANGE:
        name = "AAX_ERROR_PORT_ID_OUT_OF_RANGE";
        break;
    case AAX_ERROR_FIELD_TYPE_DOES_NOT_SUPPORT_DIRECT_ACCESS:
        name = "AAX_ERROR_FIELD_TYPE_DOES_NOT_SUPPORT_DIRECT_ACCESS";
        break;
    case AAX_ERROR_DIRECT_ACCESS_OUT_OF_BOUNDS:
        name = "AAX_ERROR_DIRECT_ACCESS_OUT_OF_BOUNDS";
        break;
    case AAX_ERROR_FIFO_FULL:
        name = "AAX_ERROR_FIFO_FULL";
        break;
    case AAX_ERROR_INITIALIZING_PACKET_STREAM_THREAD:
        name = "AAX_ERROR_INITIALIZING_PACKET_STREAM_THREAD";
        break;
    case AAX_ERROR_POST_PACKET_FAILED:
        name = "AAX_ERROR_POST_PACKET_FAILED";
        break;
    case AAX_ERROR_DUPLICATE_DESCRIPTION:
        name = "AAX_ERROR_DUPLICATE_DESCRIPTION";
        break;
    case AAX_ERROR_INVALID_ARGUMENT:
        name = "AAX_ERROR_INVALID_ARGUMENT";
        break;
    case AAX_ERROR_UNKNOWN_PROC:
        name = "AAX_ERROR_UNKNOWN_PROC";
        break;
    case AAX_ERROR_INVALID_FIELD_INDEX:
        name = "AAX_ERROR_INVALID_FIELD_INDEX";
        break;
    case AAX_ERROR_PLUGIN_NOT_AUTHORIZED:
        name = "AAX_ERROR_PLUGIN_NOT_AUTHORIZED";
        break;
    case AAX_ERROR_DUPLICATE_TYPE_ID:
        name = "AAX_ERROR_DUPLICATE_TYPE_ID";
        break;
    case AAX_ERROR_INVALID_VALUE:
        name = "AAX_ERROR_INVALID_VALUE";
        break;
    }
    // An unlisted code still yields its decimal digits, so the text is never empty.
    if (!name) return std::to_string(result);
    return std::string(name) + " (" + std::to_string(result) + ")";
}

// One byte out of range rejects the whole code; zero fails at its first byte.
bool isPrintableFourCC(uint32_t code)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // Shifts of 24, 16, 8 and 0 take the bytes from the top down: 0x47726F6C gives 0x47, 0x72,
        // 0x6F, 0x6C, or "Grol".
        const unsigned c = (code >> shift) & 0xFFu;
        // Space through tilde passes; control characters, DEL (0x7F) and bytes from 0x80 up do
        // not. Fixed bounds keep the answer independent of the locale.
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

std::string fourCCText(uint32_t code)
{
    if (!isPrintableFourCC(code))
    {
        // "0x", eight digits and the terminator need 11 bytes, so 16 suffice.
        char hex[16];
        // Zero padding keeps the width constant: 0x1F prints as 0x0000001F.
        std::snprintf(hex, sizeof hex, "0x%08X", code);
        return hex;
    }
    // The highest byte becomes the first character, the same order the check reads them in.
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(static_cast<char>((code >> shift) & 0xFFu));
    return text;
}
} // namespace grolt::host
