#pragma once

#include "domain/entities/chat_settings.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ChatSettingsRepository;

// The user's chat settings (what Enter does in the composer).
class ChatSettingsProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString enterKeyBehavior READ enterKeyBehaviorName NOTIFY changed)
public:
    explicit ChatSettingsProvider(ChatSettingsRepository &repository, QObject *parent = nullptr)
        : QObject(parent), m_repository(repository) {}

    const ChatSettings &settings() const { return m_settings; }
    QString enterKeyBehaviorName() const { return vintorra::enterKeyBehaviorName(m_settings.enterKeyBehavior); }

    // Never fails: a failed read keeps the current settings. Notifies once either way.
    QCoro::Task<> loadSettings();
    // In effect at once; the write follows, and its failure reaches the caller.
    QCoro::Task<> setEnterKeyBehavior(EnterKeyBehavior behavior);
    // The settings page's choice by the stored name, "send" or "newline" (any other text changes
    // nothing). A failed write is logged; the choice stays in effect for the run.
    Q_INVOKABLE void chooseEnterKeyBehavior(const QString &name);
    // Back to the defaults (sign-out).
    void reset();

Q_SIGNALS:
    void changed();

private:
    ChatSettingsRepository &m_repository;
    ChatSettings m_settings;
};

// Which message row the pointer is over, for the main screen's keyboard shortcuts.
class HoveredMessageProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString hoveredMessageId READ hoveredMessageIdText NOTIFY changed)
    Q_PROPERTY(QString hoveredConversationId READ hoveredConversationIdText NOTIFY changed)
public:
    using QObject::QObject;

    const std::optional<QString> &hoveredMessageId() const { return m_messageId; }
    const std::optional<QString> &hoveredConversationId() const { return m_conversationId; }
    QString hoveredMessageIdText() const { return m_messageId.value_or(QString()); }
    QString hoveredConversationIdText() const { return m_conversationId.value_or(QString()); }

    Q_INVOKABLE void setHovered(const QString &conversationId, const QString &messageId);
    // Only the row that is marked clears the mark: a late "left" of an earlier row changes nothing.
    Q_INVOKABLE void clearHovered(const QString &messageId);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_messageId;
    std::optional<QString> m_conversationId;
};

} // namespace vintorra
