// Draws the program's images (toolbar strips, media-type icons, window icon,
// splash picture) into a folder. Run by the build; every picture is made here
// from shapes, nothing is copied from elsewhere.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&, const QRectF&)>;

// Paints the program's pictures with QPainter and saves them as seven files in the folder named on
// the command line. The list functions return drawing functions, and Strip runs these in order,
// one per square cell, so a place in a list is the icon's index in the image. The shape helpers
// leave their pen and brush set, and Strip saves and restores the painter around each icon. Tinted
// makes two further toolbars from the finished one, which keeps their icons aligned. main stops at
// the first file it cannot write and reports that in its exit code.
void Disc(QPainter& p, const QRectF& r, QColor tint)
{
    // The last point is the focus of the gradient, at 30% of the width and height instead of the
    // middle, which puts the bright spot to the upper left. It lies inside the circle, as a focal
    // point should.
    QRadialGradient shine(r.center(), r.width() / 2, r.topLeft() + QPointF(r.width() * 0.3, r.height() * 0.3));
    shine.setColorAt(0, QColor(250, 250, 255));
    shine.setColorAt(0.6, tint.lighter(140));
    shine.setColorAt(1, tint);
    p.setPen(QPen(tint.darker(160), r.width() / 20));
    p.setBrush(shine);
    p.drawEllipse(r);
    p.setBrush(Qt::white);
    // The hole is painted white, not cut out, so it stays white on a coloured background. In a 64
    // pixel cell the disc is 56.3 wide and the hole about 12.4.
    double hole = r.width() * 0.22;
    p.drawEllipse(QRectF(r.center().x() - hole / 2, r.center().y() - hole / 2, hole, hole));
}

// The outline runs clockwise. The first 35% of the top edge lies at a quarter of the height, then
// the edge climbs to 12% and stays there up to the right side, so a narrow band of r above the
// folder remains empty.
void Folder(QPainter& p, const QRectF& r, QColor colour)
{
    QPainterPath path;
    double w = r.width(), h = r.height();
    path.moveTo(r.left(), r.top() + h * 0.25);
    path.lineTo(r.left() + w * 0.35, r.top() + h * 0.25);
    path.lineTo(r.left() + w * 0.45, r.top() + h * 0.12);
    path.lineTo(r.right(), r.top() + h * 0.12);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    // Draws the left edge back to the starting point, so the pen outlines the whole shape.
    path.closeSubpath();
    p.setPen(QPen(colour.darker(170), w / 20));
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour);
    p.setBrush(fill);
    p.drawPath(path);
}

// The pen width follows the size, and the round caps add half of it at each end: size 9 gives a
// pen of about 2.8 and a cross about 11.8 across. The colour is darkened before use.
void Plus(QPainter& p, QPointF centre, double size, QColor colour = QColor(40, 160, 60))
{
    p.setPen(QPen(colour.darker(130), size / 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre - QPointF(size / 2, 0), centre + QPointF(size / 2, 0));
    p.drawLine(centre - QPointF(0, size / 2), centre + QPointF(0, size / 2));
}

// The two points must differ, because the direction is their difference divided by its length.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    QPointF d = to - from;
    double length = std::hypot(d.x(), d.y());
    // u points along the arrow with length 1, and n is u turned by a right angle; both together
    // place the corners of the head.
    QPointF u = d / length, n(-u.y(), u.x());
    double head = width * 2.2;
    // The tip lies on `to` and the base one head length behind it. Width 2.2 gives a head 4.84
    // long that reaches 3.87 to either side, before the pen widens it.
    QPolygonF tip({to, to - u * head + n * head * 0.8, to - u * head - n * head * 0.8});
    p.setBrush(colour);
    p.drawPolygon(tip);
}

// The cover takes 75% of the width, from 15% to 90%. The pale label is placed by fractions of r
// and not of the cover, so changing the one does not move the other.
void Book(QPainter& p, const QRectF& r, QColor colour)
{
    p.setPen(QPen(colour.darker(170), r.width() / 20));
    p.setBrush(colour);
    p.drawRoundedRect(r.adjusted(r.width() * 0.15, 0, -r.width() * 0.1, 0), r.width() / 10, r.width() / 10);
    p.setBrush(QColor(245, 240, 225));
    p.drawRect(QRectF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.15, r.width() * 0.45, r.height() * 0.2));
}

// The corner radius comes from the width in both directions, so flat boxes keep round corners.
// Callers that draw on top set a new pen, or their shapes get this outline.
void Box(QPainter& p, const QRectF& r, QColor colour)
{
    p.setPen(QPen(colour.darker(170), r.width() / 18));
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, colour.lighter(140));
    fill.setColorAt(1, colour);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.width() / 8, r.width() / 8);
}

// Cell i starts at i * size, and its function gets the inner 88%. For size 24 and i = 3 that is a
// square of 21.12 from x = 73.44. The 1.44 pixels around it take up pen strokes, which lie half
// outside their shape; nothing clips an icon, so it must not reach further.
QImage Strip(const QList<Draw>& icons, int size)
{
    QImage strip(size * icons.size(), size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn with
    // transparency.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < icons.size(); ++i) {
        // Without this pair an icon would start with the pen and brush of the one before it.
        p.save();
        icons[i](p, QRectF(i * size + size * 0.06, size * 0.06, size * 0.88, size * 0.88));
        p.restore();
    }
    return strip;
}

// The result has the size and layout of the source, so icon positions carry over. `lighter` counts
// only when `gray` is false.
QImage Tinted(const QImage& source, bool gray, double lighter)
{
    // Strip delivers premultiplied pixels. Converted to plain ARGB, colour and alpha can be
    // changed independently of each other.
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        // The format has 32 bits per pixel, which is what allows a line to be read as an array of
        // QRgb.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QColor c = QColor::fromRgba(line[x]);
            if (gray) {
                int v = qGray(line[x]);
                // Squeezes the gray value from 0..255 into 110..210, which takes out the contrast:
                // 0 becomes 110, 128 becomes 160 and 255 becomes 210.
                v = 110 + v * 100 / 255;
                // Alpha falls to three quarters, 255 to 191, while fully transparent pixels stay
                // at 0.
                c.setRgb(v, v, v, c.alpha() * 3 / 4);
            } else {
                // QColor expects a percentage in which 100 means no change, so the factor is
                // multiplied by 100 and cut to a whole number.
                c = c.lighter(static_cast<int>(100 * lighter));
            }
            line[x] = c.rgba();
        }
    }
    return out;
}

// The order is part of the result: an icon inserted in the middle moves all the later ones to
// another index.
QList<Draw> ToolbarIcons()
{
    // The lambdas copy these colours, since they run in Strip after this function has returned.
    // Fixed pixel offsets in them suit the 24 pixel cells chosen in main. A plus of size 9 set 5
    // pixels in from the corner reaches about 0.9 beyond r, still within the margin of 1.44.
    const QColor blue(60, 110, 200), yellow(235, 190, 70), silver(170, 180, 200);
    return {
        [=](QPainter& p, const QRectF& r) { Book(p, r.adjusted(0, 0, -r.width() * 0.2, 0), blue); Plus(p, r.bottomRight() - QPointF(5, 5), 9); },
        [=](QPainter& p, const QRectF& r) { Folder(p, r.adjusted(0, r.height() * 0.1, 0, 0), yellow); Arrow(p, r.center() + QPointF(-2, 4), r.center() + QPointF(6, -6), blue, 2.2); },
        [=](QPainter& p, const QRectF& r) {
            Box(p, r, blue);
            // Box leaves its outline pen set; clearing it keeps both rectangles below free of a
            // border.
            p.setBrush(Qt::white); p.setPen(Qt::NoPen);
            p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + 2, r.width() * 0.6, r.height() * 0.35));
            p.setBrush(blue.darker(150)); p.drawRect(QRectF(r.left() + r.width() * 0.3, r.bottom() - r.height() * 0.35, r.width() * 0.4, r.height() * 0.3));
        },
        [=](QPainter& p, const QRectF& r) { Folder(p, r.adjusted(0, r.height() * 0.1, -r.width() * 0.15, -r.height() * 0.1), yellow); Plus(p, r.bottomRight() - QPointF(5, 5), 9); },
        [=](QPainter& p, const QRectF& r) { Disc(p, r.adjusted(0, 0, -r.width() * 0.15, -r.height() * 0.15), silver); Plus(p, r.bottomRight() - QPointF(5, 5), 9); },
        [=](QPainter& p, const QRectF& r) { Folder(p, r.adjusted(0, r.height() * 0.1, -r.width() * 0.15, -r.height() * 0.1), QColor(120, 170, 230)); Plus(p, r.bottomRight() - QPointF(5, 5), 9); },
        [=](QPainter& p, const QRectF& r) {
            Box(p, r.adjusted(0, r.height() * 0.1, 0, -r.height() * 0.1), QColor(120, 180, 230));
            // The pen is switched off once for both the triangle and the small circle.
            p.setPen(Qt::NoPen); p.setBrush(QColor(70, 140, 60));
            p.drawPolygon(QPolygonF({QPointF(r.left() + 2, r.bottom() - 4), QPointF(r.center().x() - 1, r.center().y()), QPointF(r.right() - 2, r.bottom() - 4)}));
            p.setBrush(QColor(250, 210, 60)); p.drawEllipse(QPointF(r.right() - 6, r.top() + 7), 2.5, 2.5);
        },
        [=](QPainter& p, const QRectF& r) {
            p.setPen(QPen(QColor(70, 70, 80), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(r.center() + QPointF(3, 3), r.bottomRight() - QPointF(1, 1));
            p.setBrush(QColor(200, 225, 250)); p.setPen(QPen(QColor(70, 70, 80), 2));
            p.drawEllipse(QRectF(r.left(), r.top(), r.width() * 0.62, r.height() * 0.62));
        },
        [=](QPainter& p, const QRectF& r) {
            p.setPen(QPen(QColor(90, 90, 100), 3.5, Qt::SolidLine, Qt::RoundCap));
            // Eight strokes, 45 degrees apart, from a quarter of the width out to 0.45 of it.
            for (int i = 0; i < 8; ++i) {
                double a = i * M_PI / 4;
                p.drawLine(r.center() + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.25,
                           r.center() + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.45);
            }
            // Drawn after the strokes: with a radius of 0.3 of the width it covers their inner
            // ends, which begin at 0.25.
            p.setBrush(QColor(160, 160, 175)); p.setPen(QPen(QColor(90, 90, 100), 1.5));
            p.drawEllipse(r.center(), r.width() * 0.3, r.width() * 0.3);
            p.setBrush(Qt::white); p.drawEllipse(r.center(), r.width() * 0.1, r.width() * 0.1);
        },
        [=](QPainter& p, const QRectF& r) { Disc(p, r.adjusted(0, r.height() * 0.25, -r.width() * 0.25, 0), silver); Arrow(p, QPointF(r.right() - 4, r.center().y() + 2), QPointF(r.right() - 4, r.top() + 3), QColor(40, 160, 60), 2); },
        [=](QPainter& p, const QRectF& r) {
            Box(p, r, QColor(225, 228, 235));
            p.setPen(Qt::NoPen); p.setBrush(blue); p.drawRect(QRectF(r.left() + 2, r.bottom() - r.height() * 0.35, r.width() - 4, r.height() * 0.3));
        },
        // 720, view mode 2: the details list
        [=](QPainter& p, const QRectF& r) {
            p.setPen(QPen(QColor(70, 70, 80), 2.2, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 4; ++i) {
                // Four rows about 5 pixels apart in a 24 pixel cell: the first lies 3 below the
                // top of r and the last about 18, which still fits its 21 pixels.
                double y = r.top() + 3 + i * r.height() / 4.2;
                p.drawLine(QPointF(r.left() + 2, y), QPointF(r.left() + 4, y));
                p.drawLine(QPointF(r.left() + 7, y), QPointF(r.right() - 1, y));
            }
        },
        // 719, view mode 1: icons
        [=](QPainter& p, const QRectF& r) {
            p.setPen(QPen(blue.darker(140), 1)); p.setBrush(blue.lighter(130));
            // Two squares of 8.87 and a gap of 2 make 19.74, which fits the 21.12 of r. The
            // remainder of i / 2 picks the column and the quotient the row.
            double s = r.width() * 0.42;
            for (int i = 0; i < 4; ++i)
                p.drawRect(QRectF(r.left() + (i % 2) * (s + 2), r.top() + (i / 2) * (s + 2), s, s));
        },
        [=](QPainter& p, const QRectF& r) {
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                // Starting at 22.5 degrees turns flat sides, not corners, towards the top, the
                // bottom, the left and the right.
                double a = M_PI / 8 + i * M_PI / 4;
                octagon << r.center() + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.48;
            }
            p.setPen(QPen(QColor(150, 20, 20), 1.5)); p.setBrush(QColor(215, 45, 45));
            p.drawPolygon(octagon);
            p.setPen(QPen(Qt::white, 3)); p.drawLine(r.center() - QPointF(5, 0), r.center() + QPointF(5, 0));
        },
        [=](QPainter& p, const QRectF& r) { Disc(p, r.adjusted(0, r.height() * 0.25, -r.width() * 0.25, 0), silver); Arrow(p, QPointF(r.right() - 4, r.top() + 2), QPointF(r.right() - 4, r.center().y() + 3), QColor(200, 120, 30), 2); },
    };
}

// Drawn in 16 pixel cells, where r is 14.08 wide, so the fixed offsets are smaller than in the
// toolbar list. As there, the position decides which index an icon gets.
QList<Draw> MediaTypeIcons()
{
    const QColor silver(170, 180, 200);
    return {
        [=](QPainter& p, const QRectF& r) { Book(p, r, QColor(60, 110, 200)); },
        [=](QPainter& p, const QRectF& r) { Folder(p, r.adjusted(0, 1, 0, -1), QColor(235, 190, 70)); },
        [=](QPainter& p, const QRectF& r) { Disc(p, r, silver); },
        [=](QPainter& p, const QRectF& r) {
            Disc(p, r, QColor(230, 180, 90));
            p.setPen(QPen(QColor(60, 40, 20), 1.6)); p.drawLine(QPointF(r.right() - 3, r.top() + 1), QPointF(r.right() - 3, r.top() + 7));
            // The oval's right edge is at 2.7 pixels from the right, so it touches the upright
            // stroke, which stands at 3.
            p.setBrush(QColor(60, 40, 20)); p.drawEllipse(QPointF(r.right() - 4.5, r.top() + 7.5), 1.8, 1.3);
        },
        [=](QPainter& p, const QRectF& r) { Disc(p, r, QColor(120, 190, 140)); Plus(p, r.bottomRight() - QPointF(3, 3), 5, QColor(30, 110, 40)); },
        [=](QPainter& p, const QRectF& r) { Disc(p, r, QColor(150, 110, 200)); },
        [=](QPainter& p, const QRectF& r) {
            // Cutting 25% above and 20% below leaves a flat box of 55% of the height.
            Box(p, r.adjusted(0, r.height() * 0.25, 0, -r.height() * 0.2), QColor(150, 155, 165));
            p.setPen(Qt::NoPen); p.setBrush(QColor(60, 200, 80)); p.drawEllipse(QPointF(r.right() - 3, r.center().y() + 1), 1.2, 1.2);
        },
        [=](QPainter& p, const QRectF& r) {
            Box(p, r, QColor(70, 90, 150));
            p.setPen(Qt::NoPen); p.setBrush(QColor(210, 215, 225)); p.drawRect(QRectF(r.left() + 3, r.top(), r.width() - 6, r.height() * 0.35));
        },
        [=](QPainter& p, const QRectF& r) {
            p.setPen(QPen(QColor(40, 110, 160), 1.2)); p.setBrush(QColor(140, 200, 235));
            p.drawEllipse(r);
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
            p.drawEllipse(QRectF(r.center().x() - r.width() / 5, r.top(), r.width() * 0.4, r.height()));
        },
        [=](QPainter& p, const QRectF& r) {
            Box(p, r.adjusted(1, 3, -1, -3), QColor(60, 150, 80));
            p.setPen(QPen(QColor(200, 190, 90), 1));
            // The strokes stand at 3, 6, 9 and 12 from the left and fill the 3 pixels that the box
            // leaves free at the bottom.
            for (int i = 0; i < 4; ++i)
                p.drawLine(QPointF(r.left() + 3 + i * 3, r.bottom() - 3), QPointF(r.left() + 3 + i * 3, r.bottom()));
        },
        [=](QPainter& p, const QRectF& r) {
            Box(p, r.adjusted(0, r.height() * 0.25, 0, -r.height() * 0.2), QColor(190, 190, 200));
            p.setPen(QPen(QColor(60, 60, 70), 1.2)); p.drawLine(QPointF(r.left() + 3, r.center().y() + 1), QPointF(r.right() - 5, r.center().y() + 1));
        },
        [=](QPainter& p, const QRectF& r) {
            // The box begins 4 pixels below the top, and the small rectangle drawn next fills
            // exactly that gap.
            Box(p, QRectF(r.left() + 3, r.top() + 4, r.width() - 6, r.height() - 4), QColor(200, 90, 70));
            p.setPen(Qt::NoPen); p.setBrush(QColor(200, 200, 210)); p.drawRect(QRectF(r.left() + 5, r.top(), r.width() - 10, 4));
        },
    };
}

// The tab icons of the pane containers, one per pane type (properties,
// search results, discs, folders, tracks, cover, player, thumbnails, archive).
QList<Draw> TabIcons()
{
    // Copied into the lambdas, as in the other lists. A pane type added in the middle needs its
    // icon at the same place, because all the later icons shift by one.
    const QColor silver(170, 180, 200);
    return {
        [=](QPainter& p, const QRectF& r) { Box(p, r.adjusted(2, 1, -2, -1), QColor(235, 235, 220)); },
        [=](QPainter& p, const QRectF& r) {
            p.setPen(QPen(QColor(60, 80, 120), 2)); p.setBrush(QColor(200, 225, 250));
            p.drawEllipse(QRectF(r.left() + 1, r.top() + 1, r.width() * 0.6, r.height() * 0.6));
            p.drawLine(QPointF(r.center().x() + 2, r.center().y() + 2), r.bottomRight() - QPointF(1, 1));
        },
        [=](QPainter& p, const QRectF& r) { Disc(p, r, silver); },
        [=](QPainter& p, const QRectF& r) { Folder(p, r.adjusted(0, 1, 0, -1), QColor(235, 190, 70)); },
        [=](QPainter& p, const QRectF& r) { Disc(p, r, QColor(230, 180, 90)); },
        [=](QPainter& p, const QRectF& r) { Box(p, r.adjusted(1, 2, -1, -2), QColor(120, 170, 220)); },
        [=](QPainter& p, const QRectF& r) {
            p.setPen(Qt::NoPen); p.setBrush(QColor(40, 150, 70));
            // A triangle pointing right: two corners on the left, 2 pixels from the top and the
            // bottom, and the tip at half the height.
            p.drawPolygon(QPolygonF({r.topLeft() + QPointF(3, 2), r.bottomLeft() + QPointF(3, -2), QPointF(r.right() - 2, r.center().y())}));
        },
        [=](QPainter& p, const QRectF& r) {
            // Two by two tiles, each a quarter of r less 1 pixel on every side, so about 5 pixels
            // wide with 2 between them. Box scales its outline and corners to that small width.
            for (int i = 0; i < 4; ++i)
                Box(p, QRectF(r.left() + (i % 2) * r.width() / 2 + 1, r.top() + (i / 2) * r.height() / 2 + 1, r.width() / 2 - 2, r.height() / 2 - 2), QColor(150, 120, 200));
        },
        [=](QPainter& p, const QRectF& r) { Box(p, r.adjusted(1, 3, -1, -3), QColor(200, 90, 70)); },
    };
}

QImage Splash()
{
    // The format has no alpha and starts with undefined pixels, so the gradient is painted over
    // the whole picture before the rest.
    QImage image(480, 300, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(28, 46, 92));
    sky.setColorAt(1, QColor(12, 18, 38));
    p.fillRect(image.rect(), sky);
    // The discs shrink by 30 and move right by 55, each over the one before: widths 170, 140 and
    // 110 from x = 250, 305 and 360. The last one ends at 470, inside the 480 of the picture.
    for (int i = 0; i < 3; ++i)
        Disc(p, QRectF(250 + i * 55, 70 + i * 22, 170 - i * 30, 170 - i * 30), QColor(120 + i * 40, 150, 220 - i * 30));
    p.setPen(Qt::white);
    // If this font is not installed, Qt uses another, and the lettering may come out wider or
    // narrower.
    QFont title(QStringLiteral("DejaVu Sans"), 40, QFont::Bold);
    p.setFont(title);
    p.drawText(QRectF(30, 90, 300, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orbica+"));
    QFont line(QStringLiteral("DejaVu Sans"), 12);
    p.setFont(line);
    p.setPen(QColor(190, 205, 240));
    p.drawText(QRectF(32, 160, 300, 30), Qt::AlignLeft, QStringLiteral("Catalogue your discs and folders"));
    return image;
}

// QImage chooses the format from the suffix of the path, so .PNG and .JPG in the names decide the
// encoding. The failing path is printed here, which leaves main with just a yes or no to handle.
bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "draw-uiassets: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which loads the platform plugin when it is
    // constructed. With "offscreen" the tool needs no display, so it also runs on a build machine
    // without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed for the text in the splash picture, because Qt's fonts require a running GUI
    // application. It also removes Qt's own options from argc and argv, so the check that follows
    // sees what is left.
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw-uiassets FOLDER\n");
        // Wrong usage ends with 2 and a file that could not be written with 1, so a calling script
        // can tell them apart.
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself together with missing parents. An existing folder is fine, and if
    // creation fails the first Save reports it.
    folder.mkpath(QStringLiteral("."));
    QImage toolbar = Strip(ToolbarIcons(), 24);
    QImage media = Strip(MediaTypeIcons(), 16);
    // A strip with a single entry is simply one 64 by 64 picture, with the same margin as the
    // other icons.
    QImage icon = Strip({[](QPainter& p, const QRectF& r) { Disc(p, r, QColor(90, 130, 220)); }}, 64);
    // && stops at the first failure: later pictures are neither drawn nor written, while files
    // saved before it stay in the folder.
    bool ok = Save(toolbar, folder.filePath(QStringLiteral("TOOLBAR.PNG"))) &&
              Save(Tinted(toolbar, false, 1.15), folder.filePath(QStringLiteral("TOOLBAR_HOT.PNG"))) &&
              Save(Tinted(toolbar, true, 1.0), folder.filePath(QStringLiteral("TOOLBAR_GRAY.PNG"))) &&
              Save(media, folder.filePath(QStringLiteral("MEDIATYPES.PNG"))) &&
              Save(Strip(TabIcons(), 16), folder.filePath(QStringLiteral("TABICONS.PNG"))) &&
              Save(icon, folder.filePath(QStringLiteral("ORBICA.PNG"))) &&
              Save(Splash(), folder.filePath(QStringLiteral("SPLASH.JPG")));
    return ok ? 0 : 1;
}
