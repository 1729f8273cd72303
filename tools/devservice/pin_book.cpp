/*
 * Issues and checks short-lived PINs held in memory, one entry per purpose and key. Issuing
 * overwrites the entry with a new expiry and no attempts; checking counts wrong tries and removes
 * the entry on success or expiry.
 */
#include "pin_book.h"

#include "password_hasher.h"

#include "core/utils/clock.h"

namespace vintorra::devservice {

namespace {
// Lower-casing lets an e-mail address match in whatever case it is typed; the line break keeps
// purpose and key apart.
QString entryKey(const QString &purpose, const QString &key) { return purpose + QLatin1Char('\n') + key.toLower(); }
} // namespace

QString PinBook::issue(const QString &purpose, const QString &key) {
    const QString pin = newPin();
    m_entries.insert(entryKey(purpose, key), Entry{pin, m_clock.now().addSecs(kLifetimeSeconds), 0});
    return pin;
}

PinBook::Check PinBook::check(const QString &purpose, const QString &key, const QString &pin) {
    const auto it = m_entries.find(entryKey(purpose, key));
    if (it == m_entries.end()) return Check::Missing;
    if (it->expiresAt <= m_clock.now()) {
        m_entries.erase(it);
        return Check::Expired;
    }
    // After five wrong tries the entry stays, so even the right PIN is refused until it expires or
    // a new one is issued.
    if (it->attempts >= kMaxAttempts) return Check::TooManyAttempts;
    if (!constantTimeEquals(it->pin.toUtf8(), pin.trimmed().toUtf8())) {
        ++it->attempts;
        return Check::Wrong;
    }
    m_entries.erase(it);
    return Check::Ok;
}

} // namespace vintorra::devservice
