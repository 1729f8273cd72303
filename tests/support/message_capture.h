#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vintorra::testing {

// Collects the debug print (qDebug, qWarning, …) while it lives, instead of printing it, so a test
// can assert on diagnostic lines. Restores the previous handler when it goes away. One at a time.
class MessageCapture {
public:
    MessageCapture() {
        s_active = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList lines() const {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString &line) const { return lines().contains(line); }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
        if (MessageCapture *self = s_active) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
        }
    }

    inline static MessageCapture *s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace vintorra::testing
