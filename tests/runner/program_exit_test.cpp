// The program the user starts, run as a process of its own on a private X server and closed the way
// a window manager's close button does it (WM_DELETE_WINDOW). It must end with status 0: the client
// tears down in order while the application object lives, instead of leaving the registry to
// static destruction.
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr int kStartLimitMs = 60'000;
constexpr int kExitLimitMs = 30'000;

// Xvfb on a display number it picks itself, gone with the object.
class PrivateXServer {
public:
    bool start(QString *why) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)");
            return false;
        }
        // "-displayfd 1": the server writes the display number it took to standard output.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        QDeadlineTimer deadline(kStartLimitMs);
        while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && !deadline.hasExpired())
            m_server.waitForReadyRead(200);
        const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
        if (number.isEmpty()) {
            *why = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        m_display = QStringLiteral(":") + number;
        return true;
    }
    ~PrivateXServer() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) m_server.kill();
        m_server.waitForFinished(5000);
    }
    const QString &display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

Window findWindowNamed(Display *display, Window window, const char *name) {
    char *title = nullptr;
    if (XFetchName(display, window, &title) && title) {
        const bool same = std::strcmp(title, name) == 0;
        XFree(title);
        if (same) return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = findWindowNamed(display, children[i], name);
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the user clicks the close button. Answers whether the window
// was found.
bool askWindowToClose(const QString &displayName, const char *title) {
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(displayName.toLatin1().constData()),
                                                         XCloseDisplay);
    if (!display) return false;
    const Window window = findWindowNamed(display.get(), DefaultRootWindow(display.get()), title);
    if (!window) return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    XFlush(display.get());
    return true;
}

TEST(ProgramExit, ClosingTheWindowEndsTheProgramWithStatusZero) {
    PrivateXServer xserver;
    QString why;
    if (!xserver.start(&why)) GTEST_SKIP() << why.toStdString();

    // A fresh home, data and runtime folder: no stored session (so nothing connects anywhere), no
    // hand-off to a client running elsewhere; no session bus, so the keyring is not reached either.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xserver.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
    env.insert("VINTORRA_FIRST_FRAME_MARKER", "1");
    // Freed memory is overwritten at once, so a use after free fails every time, not most times.
    env.insert("MALLOC_PERTURB_", "165");

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VINTORRA_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(kStartLimitMs)) << program.errorString().toStdString();

    QByteArray output;
    QDeadlineTimer deadline(kStartLimitMs);
    while (!output.contains("VINTORRA_FIRST_FRAME") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(200);
        output += program.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("VINTORRA_FIRST_FRAME"))
        << "no first frame; stderr:\n" << program.readAllStandardError().toStdString();

    ASSERT_TRUE(askWindowToClose(xserver.display(), "Quorvalin"));
    const bool ended = program.waitForFinished(kExitLimitMs);
    if (!ended) program.kill();
    const std::string errors = program.readAllStandardError().right(4000).toStdString();
    ASSERT_TRUE(ended) << "still running after the window was closed; stderr:\n" << errors;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "crashed; stderr:\n" << errors;
    EXPECT_EQ(program.exitCode(), 0) << errors;
}

} // namespace
