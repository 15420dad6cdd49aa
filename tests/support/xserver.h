// A real X server for the tests that need a display: Xvfb, started on a free
// display of its own choosing, and waiting on a program shown on it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// The first of `tools` that is not installed, or an empty string.
QString MissingTool(const QStringList &tools);

// Starts Xvfb (1024 x 768 unless told) in `server` and returns its display
// (":N"), or an empty string when it did not start.
QString StartXvfb(QProcess &server, const QString &size = QStringLiteral("1024x768"));

// Asks `found` again and again, for up to `ms`, until it answers with a
// non-empty text, which is returned. Stops at once when `program` has ended,
// which is no slow start: then, and at the deadline, the answer is empty and
// `failure` tells what happened, with the program's exit status and error
// output.
QString WaitWhileRunning(QProcess &program, const std::function<QString()> &found, int ms, QString &failure);
