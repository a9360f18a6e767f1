// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Reading a number that a user typed.
#pragma once

// Reads a plain decimal number ("0.5", "-3", "1e-2"), with blanks allowed
// around it. Text with anything else in it, and any text that reads as NaN or
// infinity (including decimals that overflow), is refused: such a value must
// never reach a parameter.
bool AAX_ParseFiniteDecimal(const char* inText, double* outValue);
