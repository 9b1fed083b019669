// The file-open dialog for a picture: Qt's own (non-native) file dialog with
// a preview below it showing a thumbnail of the selected file and its size
// and colour depth ("640x480x8", or "640x480x24b" above 8 bits per pixel).
// The preview decodes at the thumbnail's size, so a large picture is not
// decoded in full while the user moves through a folder.
#pragma once

#include <QFileDialog>
#include <QImage>

class QLabel;

namespace orbica::shell {

class CPictureFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static constexpr int PREVIEW_WIDTH = 100;
    static constexpr int PREVIEW_HEIGHT = 100;

    explicit CPictureFileDialog(QWidget* parent = nullptr);

    // The name filters: all pictures, then one per format. Formats this
    // build of Qt cannot decode are left out.
    static QStringList PictureFilters();

    // The size text of a picture ("%dx%dx%d", "%dx%dx%db" above 8 bits).
    static QString SizeText(int width, int height, int bitsPerPixel);

    // Loads the preview of path: false (preview and text cleared) when it is
    // not a picture that can be decoded.
    bool UpdatePreview(const QString& path);

    const QImage& previewImage() const { return m_preview; }
    QString sizeText() const;

    // Runs the dialog; the chosen file, or "" when cancelled.
    static QString ChoosePicture(QWidget* parent);

private:
    QLabel* m_previewLabel = nullptr; // the thumbnail, centred on the button face
    QLabel* m_sizeLabel = nullptr;    // control 753
    QImage m_preview;
};

} // namespace orbica::shell
