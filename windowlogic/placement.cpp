#include "placement.h"

#include "controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace windowlogic {

namespace {

constexpr int kGapTwips = 120;   // between the main window and the list

int pixels(int twips, double pixelsPerTwip)
{
    return int(std::lround(twips * pixelsPerTwip));
}

// The union of two rectangles; an empty one adds nothing.
Rect united(const Rect &a, const Rect &b)
{
    if (a.width <= 0 || a.height <= 0)
        return b;
    const int left = std::min(a.left, b.left);
    const int top = std::min(a.top, b.top);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

Rect fromEdges(int left, int top, int right, int bottom)
{
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

std::int64_t areaOf(int width, int height)
{
    return std::int64_t(width) * height;
}

} // namespace

ListPlace PlaceErrorList(const ScreenGeometry &screen)
{
    const double scale = screen.pixelsPerTwip;
    const int gap = pixels(kGapTwips, scale);
    const Rect &main = screen.mainFrame;
    const Rect &room = screen.room;
    const int width = pixels(kListWidth, scale) + screen.frameWidth;
    const int height = pixels(kListHeight, scale) + screen.frameHeight;
    const auto placed = [&](int left, int top, int frameWidth, int frameHeight) {
        return ListPlace{{left, top, frameWidth, frameHeight}, std::max(1, frameWidth - screen.frameWidth),
                         std::max(1, frameHeight - screen.frameHeight)};
    };

    // Beside the main window: right, left, below, above.
    const Rect beside[] = {{main.right() + gap, main.top, width, height},
                           {main.left - gap - width, main.top, width, height},
                           {main.left, main.bottom() + gap, width, height},
                           {main.left, main.top - gap - height, width, height}};
    for (const Rect &place : beside) {
        if (room.contains(place))
            return placed(place.left, place.top, width, height);
    }

    // A small screen: over the main window, but never over what a run shows
    // and what stops it, in the part of the screen left of them, right of
    // them, below or above them, as the main window's top or side lines it up.
    Rect guarded;
    for (const ControlId id : kGuarded) {
        const Control &control = ControlOf(id);
        guarded = united(guarded, {screen.clientLeft + pixels(control.left, scale), screen.clientTop + pixels(control.top, scale),
                                   pixels(control.width, scale), pixels(control.height, scale)});
    }
    guarded = {guarded.left - gap, guarded.top - gap, guarded.width + 2 * gap, guarded.height + 2 * gap};
    // Each part ends at the screen's edge, also where the main window reaches past it.
    const Rect areas[] = {
        fromEdges(room.left, room.top, std::min(guarded.left, room.right()), room.bottom()),      // left of them
        fromEdges(std::max(guarded.right(), room.left), room.top, room.right(), room.bottom()),   // right of them
        fromEdges(room.left, std::max(guarded.bottom(), room.top), room.right(), room.bottom()),  // below them
        fromEdges(room.left, room.top, room.right(), std::min(guarded.top, room.bottom())),       // above them
    };
    constexpr int kSides = int(std::size(areas));
    const auto placeIn = [&](int side, int fittedWidth, int fittedHeight) {
        const Rect &area = areas[side];
        const int wantedLeft[] = {area.right() - fittedWidth, area.left, main.left, main.left};
        const int wantedTop[] = {main.top, main.top, area.top, area.bottom() - fittedHeight};
        return placed(std::clamp(wantedLeft[side], area.left, std::max(area.left, area.right() - fittedWidth)),
                      std::clamp(wantedTop[side], area.top, std::max(area.top, area.bottom() - fittedHeight)), fittedWidth,
                      fittedHeight);
    };
    for (int side = 0; side < kSides; ++side) {
        if (areas[side].width >= width && areas[side].height >= height)
            return placeIn(side, width, height);
    }
    // No part holds the whole list: the one that holds most of it, the list
    // made smaller to fit.
    int best = 0;
    for (int side = 1; side < kSides; ++side) {
        if (areaOf(std::min(width, areas[side].width), std::min(height, areas[side].height))
            > areaOf(std::min(width, areas[best].width), std::min(height, areas[best].height)))
            best = side;
    }
    return placeIn(best, std::min(width, areas[best].width), std::min(height, areas[best].height));
}

} // namespace windowlogic
