/*
 * Launches an Xvfb server as a child process, connects to it through Xlib and maps one plain
 * window of a fixed colour. The display name and window id mean something only after start() has
 * returned true. The destructor also cleans up after a start() that failed partway.
 */
#include "private_desktop.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vintorra::testing {

bool PrivateDesktop::start(QString *why) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *why = QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)");
        return false;
    }
    // "-displayfd 1": the server writes the display number it took to standard output.
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The loop ends on a complete line, on the server's exit or after 30 seconds, so a number that
    // arrives in pieces is not cut short.
    QDeadlineTimer deadline(30'000);
    while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && !deadline.hasExpired())
        m_server.waitForReadyRead(200);
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (number.isEmpty()) {
        *why = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    // Output of "7" gives the display name ":7".
    m_display = QStringLiteral(":") + number;
    Display *display = XOpenDisplay(m_display.toLocal8Bit().constData());
    if (!display) {
        *why = QStringLiteral("cannot open ") + m_display;
        return false;
    }
    m_connection = display;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 80, 640, 400, 0,
                                              BlackPixel(display, screen), kWindowRgb);
    XStoreName(display, window, kWindowTitle);
    XMapWindow(display, window);
    // Waits until the server has processed the requests above, so the window exists there before
    // start() returns.
    XSync(display, False);
    m_window = window;
    return true;
}

PrivateDesktop::~PrivateDesktop() {
    // The connection closes while the server still runs, because Xlib's default handler for a lost
    // connection exits the process.
    if (m_connection) XCloseDisplay(static_cast<Display *>(m_connection));
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) m_server.kill();
    m_server.waitForFinished(5000);
}

} // namespace vintorra::testing
