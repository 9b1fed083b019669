// Pure rules of the main window: its title, its default size and place, and
// the saved placement, kept apart from the widget so they are tested alone.
#pragma once

#include "platform/core/Error.h"

#include <string>

namespace orbica::shell {

constexpr const char* PROGRAM_TITLE = "Orbica+";
constexpr int AUTOSAVE_INTERVAL_MS = 180000;
constexpr int DEFAULT_WINDOW_WIDTH = 701;  // cx_win_af when unset
constexpr int DEFAULT_WINDOW_HEIGHT = 433; // cy_win_af when unset
constexpr int NO_POSITION = 65535;         // an unset window_*Pos value

// "Orbica+" without a library, else "Orbica+ - [path]" or "Orbica+ - [path*]".
std::string FormatMainFrameTitle(const std::string& libraryPath, bool modified);

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
};

// The first-start rectangle: two thirds of the screen each way, but at least
// as wide as the toolbar plus 10 pixels (at most the screen), centred.
WindowRect CalcDefaultWindowRect(int screenWidth, int screenHeight, int toolbarRight);

// A stored rectangle moved and shrunk as little as needed to lie inside the
// screen's available rectangle (a run at another scale or on a larger
// screen stored it).
WindowRect FitWindowRect(const WindowRect& stored, const WindowRect& screen);

// A stored placement counts only when none of its values is unset and it is
// more than 100 pixels high.
bool IsSavedPlacement(const WindowRect& stored);

// The file title of a library path up to its first ".": "/x/my.lib.cds" -> "my".
std::string LibraryTitleFromPath(const std::string& path);

// Why a library did not open, for the user: "The library x could not be
// opened: it is not an Orbica library." followed by the detail on a line of
// its own.
std::string DescribeOpenFailure(const std::string& path, const Error& error);

} // namespace orbica::shell
