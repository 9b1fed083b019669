// Command ids of the main window's menu, toolbar and accelerators.
#pragma once

namespace orbica::shell {

enum CommandId : int {
    ID_LIBRARY_NEW = 137,
    ID_LIBRARY_OPEN = 57601,
    ID_LIBRARY_SAVE = 148,
    ID_EXPORT_LIBRARY = 717,
    ID_IMPORT_LIBRARY = 718,
    ID_EXPORT_XML = 668,
    ID_NEW_CATEGORY = 145,
    ID_CATEGORY_PROPERTIES = 9157,
    ID_ADD_CD = 144,
    ID_ADD_FOLDER = 766,
    ID_UPDATE_ENTRY = 801,
    ID_FIND = 159,
    ID_REPORT = 761,
    ID_PREFERENCES = 155,
    ID_ITEM_PICTURE = 722,
    ID_REMOVE_ITEM_PICTURE = 728,
    ID_TOGGLE_BOTTOM_BAR = 160,
    ID_VIEW_MODE_1 = 719,
    ID_VIEW_MODE_2 = 720,
    ID_DRIVES = 161,
    ID_LANGUAGE_ENGLISH = 770,
    ID_LANGUAGE_FRENCH = 771,
    ID_LANGUAGE_ITALIAN = 772,
    ID_EDIT_DELETE = 143,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_HELP_INDEX = 57669,
    ID_HELP_FINDER = 57670,
    ID_RECENT_FILE = 57616,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};

// Status bar panes.
constexpr int ID_STATUS_MESSAGE = 724;
constexpr int ID_STATUS_FILES = 721;
constexpr int ID_STATUS_SIZE = 751;

// The toolbar's 18 slots (0 = separator); button i shows image i of the strips.
constexpr int TOOLBAR_LAYOUT[18] = {
    ID_LIBRARY_NEW, ID_LIBRARY_OPEN, ID_LIBRARY_SAVE, 0, ID_NEW_CATEGORY, ID_ADD_CD, ID_ADD_FOLDER, ID_ITEM_PICTURE,
    0, ID_FIND, ID_PREFERENCES, 0, ID_DRIVES, 0, ID_TOGGLE_BOTTOM_BAR, 0, ID_VIEW_MODE_2, ID_VIEW_MODE_1,
};
constexpr int TOOLBAR_IMAGE_SEARCH_RUNNING = 13;
constexpr int TOOLBAR_IMAGE_FIND = 7;
constexpr int TOOLBAR_IMAGE_TRAY_OPEN = 9;
constexpr int TOOLBAR_IMAGE_TRAY_CLOSED = 14;
constexpr int TOOLBAR_IMAGE_SIZE = 24;

} // namespace orbica::shell
