// The dialog that asks where to save a file. A name typed without an
// extension gets the default one before the dialog looks whether it exists,
// so that replacing a file is always asked first (appending it after the
// dialog replaced an existing "name.cds" without a word).
#pragma once

#include <QFileDialog>
#include <QString>

#include <memory>

namespace orbica::shell {

// The dialog, set up to save with the suffix (without its dot) as default.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                                const QString& filter, const QString& suffix);

// The chosen path, with the suffix when none was typed; empty when cancelled.
QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                           const QString& suffix);

} // namespace orbica::shell
