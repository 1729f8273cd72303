#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

// Each user's notification preferences (the global level, quiet hours, conversation levels and
// mention overrides, the mutes of spaces and conversations) and which of their sessions registered
// as push endpoints. A timed mute ends by the service's clock.
class NotifyStore {
public:
    struct Mute {
        QString scope;  // "SPACE" or "CONVERSATION"
        QString scopeId;
        std::optional<QDateTime> until;
        bool suppressMentions = false;
    };
    struct Preferences {
        QString level = QStringLiteral("ALL_MESSAGES");
        bool allowBreakDnd = false;
        bool dnd = false;
        QHash<QString, QString> conversationLevels;
        QHash<QString, bool> conversationSuppress;
        QHash<QString, Mute> mutes;  // by scope id
        QSet<QString> endpointSessions;
    };

    explicit NotifyStore(Clock &clock) : m_clock(clock) {}

    Preferences &of(const QString &userId) { return m_byUser[userId]; }
    // The mutes that hold now; ended ones are forgotten.
    QList<Mute> activeMutes(const QString &userId);
    QJsonObject muteJson(const Mute &mute) const;
    QJsonObject globalSettingsJson(const QString &userId);
    QJsonObject conversationSettingsJson(const QString &userId, const QString &conversationId);
    bool hasEndpoint(const QString &userId) const { return !m_byUser.value(userId).endpointSessions.isEmpty(); }
    Clock &clock() const { return m_clock; }

private:
    Clock &m_clock;
    QHash<QString, Preferences> m_byUser;
};

} // namespace vintorra::devservice
