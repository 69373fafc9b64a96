#include "base/Translation.h"

#include <atomic>

namespace {

// Texts are asked for on worker threads too.
std::atomic<TextTranslator> g_translator{nullptr};

} // namespace

void SetTextTranslator(TextTranslator translator)
{
    g_translator.store(translator);
}

CString TrText(const char* context, const char* text)
{
    const TextTranslator translator = g_translator.load();
    return translator ? translator(context, text) : CString::FromUtf8(text);
}
