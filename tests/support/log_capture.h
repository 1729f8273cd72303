#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vintorra::testing {

// Collects every debug, info and warning line written while it lives, so a test can check what was
// logged and, above all, what was not. Quiet by default; VINTORRA_TEST_LOG=1 also prints the lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const;
    bool contains(const QString &fragment) const;
    int count(const QString &fragment) const;
    // The whole log as one text, for "nothing contains the secret" checks.
    QString joined() const { return lines().join(QLatin1Char('\n')); }
    void clear();

private:
    QtMessageHandler m_previous;
};

} // namespace vintorra::testing
