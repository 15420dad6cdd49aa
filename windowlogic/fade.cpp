#include "fade.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace windowlogic {

namespace {

constexpr float kFadeStep = 0.05f;
constexpr float kHalfTurn = 3.1415927f;

// The longest leading part of the text that forms a decimal number: an
// optional sign, digits, and one point with more digits.
float leadingNumber(const std::string &text)
{
    size_t end = 0;
    const auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (end < text.size() && (text[end] == '-' || text[end] == '+'))
        ++end;
    while (digit(end))
        ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (digit(end))
            ++end;
    }
    float value = 0.0f;   // read without regard to the locale's decimal point
    std::from_chars(text.data(), text.data() + end, value);
    return value;
}

} // namespace

float WindowsVersion(std::uint32_t versionValue)
{
    const auto v = std::int32_t(versionValue);
    // C++ division truncates toward zero and the remainder takes the sign of v.
    return leadingNumber(std::to_string(v % 256) + '.' + std::to_string(v / 256));
}

std::uint8_t AlphaByte(double alpha)
{
    return std::uint8_t(std::clamp(std::nearbyint(alpha), 0.0, 255.0));
}

Fade::Tick Fade::NextTick()
{
    Tick tick;
    phase_ += kFadeStep;
    tick.nudge = phase_ == 0.1f;
    tick.stop = phase_ > kHalfTurn || !canFade_;
    if (canFade_)
        tick.alpha = int(std::floor((1.0 - std::cos(double(phase_))) * 128.0));
    return tick;
}

void MakeTrans::Load()
{
    if (lastAlpha == 0)
        lastAlpha = 255;
}

void MakeTrans::MakeWindowTransparent(void *hWnd, std::optional<double> alphaAmount)
{
    const std::uint8_t alpha = AlphaByte(alphaAmount.value_or(lastAlpha));
    layer_(hWnd, alpha);
    lastAlpha = alpha;
}

} // namespace windowlogic
