/*
 * Turns zoom commands and picture sizes into percentages, pixel sizes and a scroll layout, keeping
 * no state of its own. CoverWindow gets a zoom from ZoomAfter or FitZoom, scales its picture to
 * the sizes Scaled gives, and passes the size it shows to Layout.
 */
#include "panes/cover/CoverZoomLogic.h"

#include <algorithm>

namespace orbica::panes {

int CoverZoomLogic::ZoomAfter(Command command, int zoom)
{
    switch (command) {
    case Command::ZoomIn: return std::min(zoom + 10, MAX_ZOOM);
    case Command::ZoomOut: return std::max(zoom - 10, MIN_STEP_ZOOM);
    case Command::Zoom30: return 30;
    case Command::Zoom50: return 50;
    case Command::Zoom80: return 80;
    case Command::Zoom100: return 100;
    case Command::Fit: return zoom;
    }
    return zoom;
}

int CoverZoomLogic::FitZoom(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return MAX_ZOOM;
    const double across = std::max(viewWidth, 0) * 100.0 / pictureWidth;
    const double down = std::max(viewHeight, 0) * 100.0 / pictureHeight;
    // The smaller ratio wins and its fraction is cut, so the picture stays inside: a 300 x 200
    // view and a 900 x 500 picture give 33.3 and 40, so 33, which shows 297 pixels across.
    const int zoom = static_cast<int>(std::min(across, down));
    return std::clamp(zoom, 1, MAX_ZOOM);
}

int CoverZoomLogic::Scaled(int size, int zoom)
{
    if (size <= 0)
        return 0;
    // The product is taken in 64 bits so that a large size cannot overflow.
    return std::max(1, static_cast<int>(static_cast<long long>(size) * zoom / 100));
}

CoverLayout CoverZoomLogic::Layout(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight,
                                   int barThickness)
{
    CoverLayout layout;
    // One pixel on each side is left for the frame CoverWindow paints.
    layout.viewWidth = std::max(0, clientWidth - 2);
    layout.viewHeight = std::max(0, clientHeight - 2);
    // Both tests use the view before a bar takes room. A 195 x 300 picture in a 202 x 202 client
    // with bars of 17 is only taller at first; the vertical bar leaves 183 across, so the last
    // check adds the horizontal one, with maxX 12 and maxY 117.
    const bool wider = pictureWidth > layout.viewWidth, taller = pictureHeight > layout.viewHeight;
    if (taller) {
        layout.verticalBar = true;
        layout.viewWidth = std::max(0, layout.viewWidth - barThickness);
    }
    if (wider) {
        layout.horizontalBar = true;
        layout.viewHeight = std::max(0, layout.viewHeight - barThickness);
    }
    // The room a bar takes may make the picture exceed the other direction.
    if (!layout.verticalBar && layout.horizontalBar && pictureHeight > layout.viewHeight) {
        layout.verticalBar = true;
        layout.viewWidth = std::max(0, layout.viewWidth - barThickness);
    }
    if (!layout.horizontalBar && layout.verticalBar && pictureWidth > layout.viewWidth) {
        layout.horizontalBar = true;
        layout.viewHeight = std::max(0, layout.viewHeight - barThickness);
    }
    layout.maxX = std::max(0, pictureWidth - layout.viewWidth);
    layout.maxY = std::max(0, pictureHeight - layout.viewHeight);
    layout.xOffset = pictureWidth < layout.viewWidth ? (layout.viewWidth - pictureWidth) / 2 : 0;
    layout.yOffset = pictureHeight < layout.viewHeight ? (layout.viewHeight - pictureHeight) / 2 : 0;
    return layout;
}

int CoverZoomLogic::Clamp(int position, int maximum) { return std::clamp(position, 0, std::max(0, maximum)); }

} // namespace orbica::panes
