#include "opacity.h"

#include "displayflush.h"
#include "fade.h"

#include <QGuiApplication>
#include <QWidget>

quint32 CurrentVersionValue()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("xcb") ? 5 : 4;
}

void ApplyWindowOpacity(QWidget *window, int alpha)
{
    window->setWindowOpacity(alpha / 255.0);
    // Each step must reach the screen at its tick, not at the next input.
    FlushDisplay();
}

void MakeTrans::Load()
{
    if (lastAlpha == 0)
        lastAlpha = 255;
}

void MakeTrans::MakeWindowTransparent(QWidget *hWnd, std::optional<double> alphaAmount)
{
    const quint8 alpha = windowlogic::AlphaByte(alphaAmount.value_or(lastAlpha));
    layer_(hWnd, alpha);
    lastAlpha = alpha;
}
