// The list panes' interface over UIBaseView (pane types 2 to 8): what the
// tab containers additionally call on them.
#pragma once

#include "ui/UIBaseView.h"

namespace orbica::panes {

enum SourceMode : int {
    SOURCE_DRIVE = 1,      // a disc in a drive
    SOURCE_CATALOGUE = 2,  // the open library
};

class UIBaseListView : public UIBaseView {
public:
    // Whether the add-disc dialog may leave the drive shown.
    virtual bool CanChangeDrive(int driveIndex, QWidget* dialog) = 0;
    // Shows the disc in that drive (the dialog passed as lParam) or, for the
    // cover pane, the picture chosen in the add-disc dialog.
    virtual int ShowDriveContent(int value, qintptr lParam) = 0;
    // One of SourceMode.
    virtual void SetSourceMode(int mode) = 0;
    virtual int SetViewMode(int mode) = 0;
    virtual int GetViewMode() const = 0;
    // Which of the two view commands apply.
    virtual int GetViewModes() const = 0;
    // The location text; panes without one leave out unchanged.
    virtual void GetLocationText(QString* out) const = 0;
};

} // namespace orbica::panes
