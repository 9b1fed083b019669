/*
 * Shows a file-open dialog with a thumbnail row below it and returns the chosen path. The
 * constructor fills the filter list from a format table cut down to what Qt can decode, adds the
 * preview row and connects the selection signal. Each change of selection then goes to
 * UpdatePreview, which clears the old preview, reads the picture's size, decodes a reduced copy
 * and writes the size text. The image and both labels change together, so after a failure all
 * three are empty.
 */
#include "ui/dialogs/CPictureFileDialog.h"

#include "ui/InterfaceText.h"
#include "ui/dialogs/CHelpWindow.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>

namespace orbica::shell {

namespace {

// One row of the filter list. A pattern may hold several wildcards separated by blanks.
struct PictureFormat {
    const char* description;
    const char* pattern;
    const char* readerFormat; // what QImageReader calls it
};

// BMP and DIB share one reader, so both filters appear or vanish together.
constexpr PictureFormat PICTURE_FORMATS[] = {
    {"BMP", "*.bmp", "bmp"}, {"DIB", "*.dib", "bmp"}, {"GIF", "*.gif", "gif"}, {"ICO", "*.ico", "ico"},
    {"JPG", "*.jpg *.jpeg", "jpeg"}, {"PNG", "*.png", "png"}, {"TIFF", "*.tif *.tiff", "tiff"},
    {"WMF", "*.wmf", "wmf"}, {"EMF", "*.emf", "emf"},
};

// The comparison is exact, and Qt lists its formats in lower case, so readerFormat must be lower
// case too.
bool CanRead(const char* format)
{
    return QImageReader::supportedImageFormats().contains(QByteArray(format));
}

// Depth of a decoded format; palette formats count their palette's bits.
int BitsPerPixel(QImage::Format format)
{
    // RGB32 takes 32 bits in memory, but its fourth byte holds no colour, so it counts as 24.
    // ARGB32 falls to the default and gives 32.
    switch (format) {
    case QImage::Format_Mono: case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Indexed8: case QImage::Format_Grayscale8: case QImage::Format_Alpha8: return 8;
    case QImage::Format_Invalid: return 0;
    case QImage::Format_RGB16: case QImage::Format_RGB555: case QImage::Format_RGB444: return 16;
    case QImage::Format_RGB32: case QImage::Format_RGB888: case QImage::Format_BGR888: return 24;
    default: return QImage::toPixelFormat(format).bitsPerPixel();
    }
}

} // namespace

QStringList CPictureFileDialog::PictureFilters()
{
    QStringList patterns;
    QStringList filters;
    for (const PictureFormat& format : PICTURE_FORMATS) {
        if (!CanRead(format.readerFormat))
            continue;
        const QString pattern = QString::fromLatin1(format.pattern);
        patterns << pattern;
        filters << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(format.description), pattern);
    }
    // Prepended after the loop, because the joined patterns are complete only then. Being first,
    // it is the filter the dialog starts with.
    filters.prepend(QStringLiteral("%1 (%2)").arg(InterfaceText(688, "All pictures"), patterns.join(QLatin1Char(' '))));
    return filters;
}

QString CPictureFileDialog::SizeText(int width, int height, int bitsPerPixel)
{
    return bitsPerPixel <= 8 ? QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(bitsPerPixel)
                             : QStringLiteral("%1x%2x%3b").arg(width).arg(height).arg(bitsPerPixel);
}

CPictureFileDialog::CPictureFileDialog(QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("CPictureFileDialog"));
    // The preview is added to the grid layout of Qt's own widget dialog, which a native dialog
    // would not show.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(InterfaceText(690, "Choose a picture"));
    setNameFilters(PictureFilters());

    auto* preview = new QWidget(this);
    m_previewLabel = new QLabel(preview);
    m_previewLabel->setFixedSize(PREVIEW_WIDTH, PREVIEW_HEIGHT);
    m_previewLabel->setAlignment(Qt::AlignCenter);
    m_previewLabel->setAutoFillBackground(true);
    m_previewLabel->setBackgroundRole(QPalette::Button);
    m_sizeLabel = new QLabel(preview);
    m_sizeLabel->setObjectName(QStringLiteral("753"));
    m_sizeLabel->setMinimumWidth(120);
    auto* row = new QHBoxLayout(preview);
    row->addStretch();
    row->addWidget(m_previewLabel);
    row->addWidget(m_sizeLabel);
    row->addStretch();
    // The non-native dialog lays itself out in a grid: the preview goes below.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(preview, grid->rowCount(), 0, 1, grid->columnCount());
    // The signal also comes for folders; UpdatePreview then just clears the preview.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { UpdatePreview(path); });
    // Needs the object name set above, since that name is the help topic.
    CHelpWindow::InstallF1(this, objectName());
}

bool CPictureFileDialog::UpdatePreview(const QString& path)
{
    // Cleared before any check, so that every early return leaves no trace of the previous file.
    m_preview = QImage();
    m_previewLabel->clear();
    m_sizeLabel->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QImageReader reader(path);
    // The size is asked before scaling is set, so it is the picture's own size, used for both the
    // fit and the text.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return false;
    // Smaller pictures keep their size. 640x480 becomes 100x75; 5000x20 would become 100x0, so
    // expandedTo makes it 100x1.
    QSize fitted = size;
    if (size.width() > PREVIEW_WIDTH || size.height() > PREVIEW_HEIGHT)
        fitted = size.scaled(PREVIEW_WIDTH, PREVIEW_HEIGHT, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    reader.setScaledSize(fitted);
    // Asked before reading, because the scaled image can come back in another format than the
    // file's. The decoded image's format serves only when the reader cannot tell.
    const QImage::Format format = reader.imageFormat();
    QImage image = reader.read();
    if (image.isNull())
        return false;
    m_preview = image;
    m_previewLabel->setPixmap(QPixmap::fromImage(image));
    m_sizeLabel->setText(SizeText(size.width(), size.height(),
                                  BitsPerPixel(format != QImage::Format_Invalid ? format : image.format())));
    return true;
}

QString CPictureFileDialog::sizeText() const { return m_sizeLabel->text(); }

QString CPictureFileDialog::ChoosePicture(QWidget* parent)
{
    CPictureFileDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace orbica::shell
