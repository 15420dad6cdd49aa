// The main window's fade-in as the window shows it: the opacity curve over 63
// ticks, and the path without fading.
#include "opacity.h"
#include "form1.h"

#include <QTest>
#include <QTimer>
#include <QWidget>


class TestFade : public QObject
{
    Q_OBJECT

private slots:
    // 63 ticks along a raised cosine; the window is on screen from the first
    // tick and back at its place after the off-screen jump of the second.
    void fadeIn()
    {
        QList<int> alphas;
        QList<bool> visible;
        QList<int> lefts;
        WindowServices services;
        services.versionValue = 6 | 1 << 8;
        std::unique_ptr<Form1> form;
        services.opacity = [&](QWidget *window, int alpha) {
            alphas << alpha;
            visible << window->isVisible();
            lefts << window->x();
        };
        form = std::make_unique<Form1>(services);
        const int left = form->x();
        QVERIFY(!form->isVisible());
        auto *timer = form->findChild<QTimer *>(QStringLiteral("transTimer1"));
        QCOMPARE(timer->interval(), 5);
        QTRY_VERIFY(!timer->isActive());
        QCOMPARE(alphas.size(), 63);
        const QList<QPair<int, int>> checkpoints = {{1, 0}, {2, 0}, {3, 1}, {21, 64}, {32, 131}, {42, 192},
                                                    {60, 254}, {61, 255}, {62, 255}, {63, 255}};
        for (const auto &[tick, alpha] : checkpoints)
            QCOMPARE(alphas[tick - 1], alpha);
        for (qsizetype i = 1; i < alphas.size(); ++i)
            QVERIFY(alphas[i] >= alphas[i - 1]);
        QCOMPARE(visible.first(), false);   // the opacity is set before the first show
        QVERIFY(form->isVisible());
        QCOMPARE(lefts[2], left);
    }

    void noFade()
    {
        int calls = 0;
        WindowServices services;
        services.versionValue = 4 | 10 << 8;
        services.opacity = [&](QWidget *, int) { ++calls; };
        Form1 form(services);
        auto *timer = form.findChild<QTimer *>(QStringLiteral("transTimer1"));
        QTRY_VERIFY(form.isVisible());
        QVERIFY(!timer->isActive());
        QCOMPARE(calls, 0);
        QCOMPARE(form.windowOpacity(), 1.0);
    }
};

QTEST_MAIN(TestFade)
#include "tst_fade.moc"
