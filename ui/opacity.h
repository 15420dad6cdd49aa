// Setting the main window's opacity for its fade-in (whose arithmetic is the
// window logic's), and the version value that decides whether it fades.
#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

// A version value of major version 5 when the windowing system can set a
// window's opacity (X11), and of 4 when it cannot (offscreen, Wayland). (The
// window is built for Unix-like systems only.)
quint32 CurrentVersionValue();

// Applies an opacity from 0 (invisible) to 255 (opaque) to a window.
using OpacityLayer = std::function<void(QWidget *window, int alpha)>;
void ApplyWindowOpacity(QWidget *window, int alpha);
