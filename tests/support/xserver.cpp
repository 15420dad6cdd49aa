#include "xserver.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

QString MissingTool(const QStringList &tools)
{
    for (const QString &tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool;
    }
    return {};
}

QString StartXvfb(QProcess &server, const QString &size)
{
    // Xvfb picks a free display itself and names it on standard output. It
    // must not reset when its last client goes: a program that connects
    // during a reset (between two polls of a test's) is refused and aborts.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                          QStringLiteral("-screen"), QStringLiteral("0"), size + QStringLiteral("x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server.waitForStarted())
        return {};
    while (!server.canReadLine() && server.waitForReadyRead(10000)) {
    }
    const QString number = QString::fromLatin1(server.readLine()).trimmed();
    return number.isEmpty() ? QString() : QLatin1Char(':') + number;
}

QString WaitWhileRunning(QProcess &program, const std::function<QString()> &found, int ms, QString &failure)
{
    for (QDeadlineTimer patience(ms);; QThread::msleep(20)) {
        // Asked once more after the program ended, for what it left on the screen.
        const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(0);
        if (const QString answer = found(); !answer.isEmpty())
            return answer;
        if (ended) {
            program.waitForFinished(1000);
            const QString how = program.exitStatus() == QProcess::CrashExit
                                    ? QStringLiteral("was ended by a signal")
                                    : QStringLiteral("exited with status %1").arg(program.exitCode());
            failure = QStringLiteral("the program %1 after %2 ms; its error output: \"%3\"")
                          .arg(how).arg(ms - patience.remainingTime())
                          .arg(QString::fromLocal8Bit(program.readAllStandardError()).trimmed());
            return {};
        }
        if (patience.hasExpired()) {
            failure = QStringLiteral("nothing after %1 ms, the program still running").arg(ms);
            return {};
        }
    }
}
