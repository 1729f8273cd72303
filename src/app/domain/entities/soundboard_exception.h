#pragma once

#include "core/exceptions/api_exception.h"

namespace vintorra {

// A soundboard command the service refused with a code. The holders read the code through the
// named tests below, and `retryAfter` for cooldowns and busy rooms.
class SoundboardException : public ApiException {
    VINTORRA_API_EXCEPTION_KIND(SoundboardException)
public:
    SoundboardException(QString message, QString code, std::optional<std::chrono::milliseconds> retryAfter = {},
                        bool unavailable = false);

    const QString &errorCode() const { return m_errorCode; }
    std::optional<std::chrono::milliseconds> retryAfter() const { return m_retryAfter; }
    // The soundboard or the call service is switched off or out of reach.
    bool unavailable() const { return m_unavailable; }

    bool isCooldown() const { return m_errorCode == QLatin1StringView("SOUNDBOARD_COOLDOWN"); }
    bool isRoomBusy() const { return m_errorCode == QLatin1StringView("SOUNDBOARD_ROOM_BUSY"); }
    bool isForbidden() const { return m_errorCode == QLatin1StringView("SOUNDBOARD_FORBIDDEN"); }
    bool isNotFound() const { return m_errorCode == QLatin1StringView("SOUNDBOARD_NOT_FOUND"); }
    bool isRoomContextUnavailable() const { return m_errorCode == QLatin1StringView("ROOM_CONTEXT_UNAVAILABLE"); }
    bool isRetryable() const override;

    // The codes that say the soundboard cannot be reached at all.
    static bool isUnavailableCode(const QString &code);
    // The user-facing text of a code when the service sent none; none for other codes.
    static std::optional<QString> defaultMessageForCode(const QString &code);

private:
    QString m_errorCode;
    std::optional<std::chrono::milliseconds> m_retryAfter;
    bool m_unavailable = false;
};

} // namespace vintorra
