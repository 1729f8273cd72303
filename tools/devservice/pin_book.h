#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

// One-time 4-digit PINs sent "by e-mail" (printed on the console): e-mail verification and password recovery.
// A PIN lives 15 minutes and survives 5 wrong tries; a new one replaces the old.
class PinBook {
public:
    enum class Check { Ok, Wrong, Expired, Missing, TooManyAttempts };

    static constexpr qint64 kLifetimeSeconds = 15 * 60;
    static constexpr int kMaxAttempts = 5;

    explicit PinBook(Clock &clock) : m_clock(clock) {}

    // `purpose` separates the books ("verify", "reset"); `key` is the user id or e-mail.
    QString issue(const QString &purpose, const QString &key);
    // A correct PIN is used up.
    Check check(const QString &purpose, const QString &key, const QString &pin);

private:
    struct Entry {
        QString pin;
        QDateTime expiresAt;
        int attempts = 0;
    };
    Clock &m_clock;
    QHash<QString, Entry> m_entries;
};

} // namespace vintorra::devservice
