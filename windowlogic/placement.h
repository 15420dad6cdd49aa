// Where the error list goes when it appears: beside the main window where the
// screen has room, else over it but never over what a run shows and what
// stops it, made smaller where even that leaves no room. Screen pixels
// throughout, as the window's system counts them.
#pragma once

namespace windowlogic {

// A rectangle whose right and bottom edges lie just outside it.
struct Rect
{
    int left = 0, top = 0, width = 0, height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool contains(const Rect &other) const
    {
        return other.left >= left && other.top >= top && other.right() <= right() && other.bottom() <= bottom();
    }
    bool operator==(const Rect &) const = default;
};

// What the placement needs to know of the screen, from the window's system.
struct ScreenGeometry
{
    Rect mainFrame;                // the main window with its frame
    int clientLeft = 0, clientTop = 0;   // where its client area starts
    int frameWidth = 0, frameHeight = 0; // what a frame adds to a client area
    Rect room;                     // the part of the screen windows may take
    double pixelsPerTwip = 1.0 / 15;
};

// The list's frame on the screen, and its client area's size (its own, or
// smaller where a small screen leaves no room for more; its text then scrolls).
struct ListPlace
{
    Rect frame;
    int clientWidth = 0, clientHeight = 0;
    bool operator==(const ListPlace &) const = default;
};

ListPlace PlaceErrorList(const ScreenGeometry &screen);

} // namespace windowlogic
