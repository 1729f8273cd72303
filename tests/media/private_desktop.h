#pragma once

#include <QProcess>
#include <QString>

namespace vintorra::testing {

// A private X server (Xvfb, on a display number it picks) with one window of a known colour on
// it: what a screen share captures in the call tests. The window lives as long as the object.
class PrivateDesktop {
public:
    static constexpr quint32 kWindowRgb = 0xc8501e;
    static constexpr const char *kWindowTitle = "Shared notes";

    PrivateDesktop() = default;
    PrivateDesktop(const PrivateDesktop &) = delete;
    PrivateDesktop &operator=(const PrivateDesktop &) = delete;
    ~PrivateDesktop();

    // Starts the server and shows the window; false with the reason when it cannot.
    bool start(QString *why);
    const QString &display() const { return m_display; }
    // The window's capture source id ("window:<id>").
    QString windowSourceId() const { return QStringLiteral("window:%1").arg(m_window); }

private:
    QProcess m_server;
    QString m_display;
    void *m_connection = nullptr;  // the Display the window belongs to
    quint64 m_window = 0;
};

} // namespace vintorra::testing
