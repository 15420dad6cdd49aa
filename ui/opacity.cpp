#include "opacity.h"

#include "displayflush.h"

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
