#include "shell/MainFrameLogic.h"

#include "ui/InterfaceText.h"

#include <algorithm>

namespace orbica::shell {

std::string FormatMainFrameTitle(const std::string& libraryPath, bool modified)
{
    if (libraryPath.empty())
        return PROGRAM_TITLE;
    return std::string(PROGRAM_TITLE) + " - [" + libraryPath + (modified ? "*]" : "]");
}

WindowRect CalcDefaultWindowRect(int screenWidth, int screenHeight, int toolbarRight)
{
    const int width = std::min(screenWidth, std::max(screenWidth * 2 / 3, toolbarRight + 10));
    const int height = screenHeight * 2 / 3;
    WindowRect rect;
    rect.left = (screenWidth - width) / 2;
    rect.top = (screenHeight - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

WindowRect FitWindowRect(const WindowRect& stored, const WindowRect& screen)
{
    const int width = std::clamp(stored.width(), 1, std::max(1, screen.width()));
    const int height = std::clamp(stored.height(), 1, std::max(1, screen.height()));
    WindowRect rect;
    rect.left = std::clamp(stored.left, screen.left, screen.right - width);
    rect.top = std::clamp(stored.top, screen.top, screen.bottom - height);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

bool IsSavedPlacement(const WindowRect& stored)
{
    if (stored.left == NO_POSITION || stored.top == NO_POSITION || stored.right == NO_POSITION ||
        stored.bottom == NO_POSITION)
        return false;
    return stored.bottom - stored.top > 100;
}

std::string LibraryTitleFromPath(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = title.find('.');
    if (dot != std::string::npos)
        title.erase(dot);
    return title;
}

std::string DescribeOpenFailure(const std::string& path, const Error& error)
{
    QString reason;
    switch (error.code) {
    case ErrorCode::NotThisFormat: reason = InterfaceText(9605, "it is not an Orbica library"); break;
    case ErrorCode::Corrupt:
    case ErrorCode::Truncated: reason = InterfaceText(9606, "it is damaged"); break;
    case ErrorCode::NotFound: reason = InterfaceText(9607, "the file does not exist"); break;
    case ErrorCode::AccessDenied: reason = InterfaceText(9608, "it is in use by another program, or may not be read"); break;
    default: reason = InterfaceText(9609, "the system refused it"); break;
    }
    return InterfaceText(9604, "The library %1 could not be opened: %2.\n\nDetails: %3")
        .arg(QString::fromStdString(path), reason, QString::fromStdString(error.describe()))
        .toStdString();
}

} // namespace orbica::shell
