/*
 * Turns a user's stored preferences into the JSON the handlers send. A conversation's settings
 * start as the global ones, and its own level, mute and suppression are laid over them. Mutes end
 * lazily: activeMutes erases those past their time when they are next read, so no timer is needed.
 */
#include "families/notify_store.h"

#include "core/utils/clock.h"

namespace vintorra::devservice {

QList<NotifyStore::Mute> NotifyStore::activeMutes(const QString &userId) {
    Preferences &p = of(userId);
    const QDateTime now = m_clock.now();
    for (auto it = p.mutes.begin(); it != p.mutes.end();) {
        // The end itself is already outside the mute: 60 seconds set at 10:00:00 is gone at
        // 10:01:00. A mute without an end stays until cleared or replaced.
        if (it->until && *it->until <= now) it = p.mutes.erase(it);
        else ++it;
    }
    return p.mutes.values();
}

QJsonObject NotifyStore::muteJson(const Mute &mute) const {
    QJsonObject out{{"scope", mute.scope}, {"scope_id", mute.scopeId}, {"muted", true},
                    {"suppress_mentions_when_muted", mute.suppressMentions}};
    // No muted_until key means the mute has no end.
    if (mute.until) out.insert("muted_until", mute.until->toUTC().toString(Qt::ISODateWithMs));
    return out;
}

QJsonObject NotifyStore::globalSettingsJson(const QString &userId) {
    const Preferences &p = of(userId);
    return QJsonObject{{"effective_level", p.level},
                       {"muted", false},
                       {"suppress_mentions_when_muted", false},
                       {"preview_enabled", true},
                       {"call_ring_policy", "ALWAYS"},
                       {"allow_break_dnd", p.allowBreakDnd},
                       {"ring_all_devices", true},
                       {"dnd", QJsonObject{{"enabled", p.dnd}, {"indefinite", false}}}};
}

QJsonObject NotifyStore::conversationSettingsJson(const QString &userId, const QString &conversationId) {
    QJsonObject out = globalSettingsJson(userId);
    const Preferences &p = of(userId);
    // Without a level of its own the conversation keeps the global effective_level and gets no
    // "conversation" object.
    if (p.conversationLevels.contains(conversationId)) {
        out.insert("effective_level", p.conversationLevels.value(conversationId));
        out.insert("conversation", QJsonObject{{"level", p.conversationLevels.value(conversationId)}});
    }
    for (const Mute &mute : activeMutes(userId)) {
        if (mute.scopeId != conversationId) continue;
        out.insert("muted", true);
        if (mute.until) out.insert("muted_until", mute.until->toUTC().toString(Qt::ISODateWithMs));
    }
    out.insert("suppress_mentions_when_muted", p.conversationSuppress.value(conversationId, false));
    return out;
}

} // namespace vintorra::devservice
