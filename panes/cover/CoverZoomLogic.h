// The arithmetic of the cover pane: zoom steps, zoom to fit, and the
// layout of a picture in a view with scroll bars (which bars, the view
// left for the picture, the centring offsets and the scroll ranges).
//
// Invariants:
//  1. Pictures are never enlarged: every zoom is at most 100 percent.
//  2. The menu's steps keep the zoom between 10 and 100; fit has no lower
//     bound (a picture ten times the view shows below 10 percent) but is
//     at least 1.
//  3. A scroll position lies between 0 and the range's maximum, so the
//     last pixels of the picture reach the view's edge, never beyond.
#pragma once

namespace orbica::panes {

struct CoverLayout {
    int viewWidth = 0, viewHeight = 0; // the area the picture is shown in
    bool horizontalBar = false, verticalBar = false;
    int xOffset = 0, yOffset = 0;      // where a smaller picture starts (centred)
    int maxX = 0, maxY = 0;            // scroll ranges: picture size less view size, not below 0
};

class CoverZoomLogic {
public:
    static constexpr int MIN_STEP_ZOOM = 10;
    static constexpr int MAX_ZOOM = 100;

    enum class Command { ZoomIn, ZoomOut, Zoom30, Zoom50, Zoom80, Zoom100, Fit };

    // The zoom after a menu command (fit needs FitZoom).
    static int ZoomAfter(Command command, int zoom);
    // The largest zoom at which the picture fits the view, at most 100; 100
    // for an empty picture.
    static int FitZoom(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight);
    // The picture's size at zoom (integer division, at least 1 pixel when
    // the picture has any).
    static int Scaled(int size, int zoom);

    // Lays out a picture (its shown size) in a client area of width x
    // height with bars barThickness thick: a bar takes its room only when
    // the picture exceeds the view in its direction.
    static CoverLayout Layout(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight, int barThickness);

    // A scroll request: a new position clamped to 0..maximum.
    static int Clamp(int position, int maximum);
};

} // namespace orbica::panes
