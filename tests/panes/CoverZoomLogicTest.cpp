// The cover pane's arithmetic: zoom steps, zoom to fit, and the layout of
// a picture in a view with scroll bars.
#include "panes/cover/CoverZoomLogic.h"

#include <gtest/gtest.h>

using orbica::panes::CoverLayout;
using orbica::panes::CoverZoomLogic;
using Command = CoverZoomLogic::Command;

namespace {

TEST(CoverZoomLogicTest, MenuStepsStayBetweenTenAndOneHundred)
{
    struct Case {
        Command command;
        int from, to;
    };
    const Case cases[] = {
        {Command::ZoomOut, 15, 10}, {Command::ZoomOut, 10, 10}, {Command::ZoomOut, 100, 90},
        {Command::ZoomIn, 95, 100}, {Command::ZoomIn, 100, 100}, {Command::ZoomIn, 5, 15},
        {Command::Zoom30, 77, 30},  {Command::Zoom50, 77, 50},   {Command::Zoom80, 7, 80},
        {Command::Zoom100, 7, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoverZoomLogic::ZoomAfter(c.command, c.from), c.to) << static_cast<int>(c.command) << " " << c.from;
}

TEST(CoverZoomLogicTest, FitNeverEnlargesAndHasNoLowerStep)
{
    EXPECT_EQ(CoverZoomLogic::FitZoom(400, 300, 100, 50), 100);   // smaller: shown as it is
    EXPECT_EQ(CoverZoomLogic::FitZoom(400, 300, 800, 300), 50);    // the narrower side decides
    EXPECT_EQ(CoverZoomLogic::FitZoom(400, 300, 400, 900), 33);    // truncated
    EXPECT_EQ(CoverZoomLogic::FitZoom(100, 100, 2000, 2000), 5);   // more than ten times the view
    EXPECT_EQ(CoverZoomLogic::FitZoom(10, 10, 100000, 100000), 1); // never 0
    EXPECT_EQ(CoverZoomLogic::FitZoom(400, 300, 0, 0), 100);       // no picture
    EXPECT_EQ(CoverZoomLogic::Scaled(801, 50), 400);
    EXPECT_EQ(CoverZoomLogic::Scaled(3, 10), 1);
    EXPECT_EQ(CoverZoomLogic::Scaled(0, 50), 0);
}

TEST(CoverZoomLogicTest, LayoutCentresSmallPicturesAndScrollsLargeOnesToTheirLastPixels)
{
    // Client 402 x 302: a view of 400 x 300 without bars; bars 17 thick.
    CoverLayout small = CoverZoomLogic::Layout(402, 302, 100, 51, 17);
    EXPECT_FALSE(small.horizontalBar || small.verticalBar);
    EXPECT_EQ(small.xOffset, 150);
    EXPECT_EQ(small.yOffset, 124); // the odd pixel dropped
    EXPECT_EQ(small.maxX, 0);

    CoverLayout tall = CoverZoomLogic::Layout(402, 302, 300, 900, 17);
    EXPECT_TRUE(tall.verticalBar);
    EXPECT_FALSE(tall.horizontalBar);
    EXPECT_EQ(tall.viewWidth, 383);
    EXPECT_EQ(tall.maxY, 600); // at the end the last 300 rows show
    EXPECT_EQ(tall.xOffset, 41);

    // Wider only, but the horizontal bar's room makes it too tall as well.
    CoverLayout wide = CoverZoomLogic::Layout(402, 302, 900, 295, 17);
    EXPECT_TRUE(wide.horizontalBar && wide.verticalBar);
    EXPECT_EQ(wide.viewWidth, 383);
    EXPECT_EQ(wide.viewHeight, 283);
    EXPECT_EQ(wide.maxX, 900 - 383);
    EXPECT_EQ(wide.maxY, 12);

    CoverLayout none = CoverZoomLogic::Layout(402, 302, 0, 0, 17);
    EXPECT_FALSE(none.horizontalBar || none.verticalBar);
    EXPECT_EQ(CoverZoomLogic::Clamp(-5, 600), 0);
    EXPECT_EQ(CoverZoomLogic::Clamp(700, 600), 600);
    EXPECT_EQ(CoverZoomLogic::Clamp(5, -1), 0);
}

} // namespace
