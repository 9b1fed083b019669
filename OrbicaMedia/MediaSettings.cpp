#include "OrbicaMedia/MediaSettings.h"
#include "OrbicaMedia/MediaTextConversion.h"

#include <atomic>
#include <mutex>

namespace orbica::media {

namespace {

std::mutex g_settingsMutex;
std::string g_ansiCodePage = DEFAULT_ANSI_CODE_PAGE; // guarded by g_settingsMutex
std::atomic<ErrorHook> g_errorHook{nullptr};

} // namespace

void SetAnsiCodePage(const std::string& iconvName)
{
    std::lock_guard lock(g_settingsMutex);
    g_ansiCodePage = iconvName.empty() ? std::string(DEFAULT_ANSI_CODE_PAGE) : iconvName;
}

std::string AnsiCodePage()
{
    std::lock_guard lock(g_settingsMutex);
    return g_ansiCodePage;
}

void SetErrorHook(ErrorHook hook) { g_errorHook.store(hook); }

void ShowOutOfMemoryMessage()
{
    if (ErrorHook hook = g_errorHook.load())
        hook(ERROR_CAPTION, OUT_OF_MEMORY_TEXT);
}

} // namespace orbica::media
