/*
 * Keeps the chat settings and the hovered message row in memory and signals views when they
 * change. A settings change takes effect in memory first and is then written through the
 * repository, while loading replaces the held settings only after a successful read.
 */
#include "presentation/providers/messages/chat_settings_provider.h"

#include "core/utils/task.h"
#include "domain/repositories/chat_settings_repository.h"

#include <QPointer>

namespace vintorra {

QCoro::Task<> ChatSettingsProvider::loadSettings() {
    // The provider can be destroyed while the read is awaited; the guarded pointer then lets the
    // coroutine end before it touches a member.
    QPointer<ChatSettingsProvider> self(this);
    std::optional<ChatSettings> loaded;
    try {
        loaded = co_await m_repository.getSettings();
    } catch (...) {
        loaded.reset();
    }
    if (!self) co_return;
    if (loaded) m_settings = *loaded;
    Q_EMIT changed();
}

QCoro::Task<> ChatSettingsProvider::setEnterKeyBehavior(EnterKeyBehavior behavior) {
    if (behavior == m_settings.enterKeyBehavior) co_return;
    m_settings = m_settings.copyWith(behavior);
    Q_EMIT changed();
    // No member is used after this await, so no guard is needed here.
    co_await m_repository.saveEnterKeyBehavior(behavior);
}

void ChatSettingsProvider::chooseEnterKeyBehavior(const QString &name) {
    for (const EnterKeyBehavior behavior : {EnterKeyBehavior::send, EnterKeyBehavior::newline}) {
        if (name == vintorra::enterKeyBehaviorName(behavior)) {
            spawn(setEnterKeyBehavior(behavior), "ChatSettingsProvider.setEnterKeyBehavior");
            return;
        }
    }
}

void ChatSettingsProvider::reset() {
    if (m_settings == ChatSettings{}) return;
    m_settings = ChatSettings{};
    Q_EMIT changed();
}

void HoveredMessageProvider::setHovered(const QString &conversationId, const QString &messageId) {
    if (m_conversationId == conversationId && m_messageId == messageId) return;
    m_conversationId = conversationId;
    m_messageId = messageId;
    Q_EMIT changed();
}

void HoveredMessageProvider::clearHovered(const QString &messageId) {
    if (m_messageId != messageId) return;
    // Both ids are emptied together, as setHovered fills them together.
    m_messageId.reset();
    m_conversationId.reset();
    Q_EMIT changed();
}

} // namespace vintorra
