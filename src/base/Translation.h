#pragma once

#include "base/String.h"

// A user text in the language the program shows: the translation installed
// for the Japanese text in its context (the class that shows it), else the
// Japanese text itself. Both are UTF-8 string literals, so that lupdate
// (told that TrText is its translate) finds them in the sources.
CString TrText(const char* context, const char* text);

// What looks up the translation of a text in its context. The desktop's
// translations install one at start-up; until then, and after it is taken
// away (null), TrText gives the Japanese text unchanged.
using TextTranslator = CString (*)(const char* context, const char* text);
void SetTextTranslator(TextTranslator translator);
