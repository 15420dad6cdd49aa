// Fading the main window in when the program starts: the arithmetic, for any
// window that has a timer and a way to set its opacity.
//
// Every tick raises the opacity from 0 to 255 along a raised cosine, over 63
// ticks, where the system can make windows translucent; elsewhere the window
// is simply shown at the first tick. Whether it can is decided from a system
// version value, as on Windows: a major version of 5 or more.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace windowlogic {

// The version value's major and minor parts read back as one number, exactly
// as the classic arithmetic gives it: 5.1 build 2600 gives 5.665601, a value
// with the top bit set gives a negative number.
float WindowsVersion(std::uint32_t versionValue);

// An opacity rounded to a whole number from 0 to 255, halves to even.
std::uint8_t AlphaByte(double alpha);

class Fade
{
public:
    explicit Fade(std::uint32_t versionValue) : canFade_(WindowsVersion(versionValue) >= 5.0f) {}

    // What one tick of the timer does: the opacity to set (none where the
    // window cannot fade), whether the window goes off the screen and
    // straight back first (which makes some window managers take note of the
    // new translucency), and whether the timer stops after it. The window is
    // shown at every tick.
    struct Tick
    {
        std::optional<int> alpha;
        bool nudge = false;
        bool stop = false;
    };
    Tick NextTick();

    bool canFade() const { return canFade_; }

private:
    bool canFade_;
    float phase_ = 0.0f;
};

// Applies opacities to a window and remembers the last one. The window's
// system does the applying: a window handle and an opacity from 0
// (invisible) to 255 (opaque).
class MakeTrans
{
public:
    using Layer = std::function<void(void *hWnd, int alpha)>;
    explicit MakeTrans(Layer layer) : layer_(std::move(layer)) {}

    // Run once when the object is made: the remembered opacity starts opaque.
    void Load();
    // Applies alphaAmount rounded to a whole number (halves to even), or the
    // remembered opacity when none is given, and remembers it.
    void MakeWindowTransparent(void *hWnd, std::optional<double> alphaAmount = std::nullopt);

    std::uint8_t lastAlpha = 0;

private:
    Layer layer_;
};

} // namespace windowlogic
