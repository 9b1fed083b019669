#include "OrbicaDecomp/DecompOutput.h"

#include <mutex>

namespace ARCHIVE {

namespace {

std::mutex g_hookMutex;
DecompOutputHook g_hook = nullptr; // guarded by g_hookMutex
void* g_hookContext = nullptr;     // guarded by g_hookMutex

} // namespace

void SetDecompOutputHook(DecompOutputHook hook, void* context)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = hook;
    g_hookContext = context;
}

void DecompOutput(std::string_view text)
{
    DecompOutputHook hook;
    void* context;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
        context = g_hookContext;
    }
    if (hook)
        hook(text, context);
}

} // namespace ARCHIVE
