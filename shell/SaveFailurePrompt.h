// What the main window says when the open library could not be saved, and
// the way out it offers: saving the library under a new name (its own file
// was replaced by another program, or its disk is full).
#pragma once

#include "platform/core/Error.h"

#include <QString>

#include <string>

class QWidget;

namespace orbica::shell {

class CLibraryController;

enum class SaveFailureChoice { SaveAs, Discard, Cancel };

// The question in plain words: what happened to the file at path, that
// nothing of the user's work is lost yet, and what can be done. leaving:
// the library is being closed or left, so discarding is offered too.
QString DescribeSaveFailure(const std::string& path, const Error& error, bool leaving);

// Asks it: "Save As...", "Discard changes" (only when leaving) or "Cancel".
SaveFailureChoice AskAfterFailedSave(QWidget* parent, const std::string& path, const Error& error, bool leaving);

// Asks for a new file name and saves the open library there; an error is
// shown. True when the library now lives in the new file.
bool SaveLibraryUnderNewName(QWidget* parent, CLibraryController& controller, const QString& caption,
                             const QString& filter);

} // namespace orbica::shell
