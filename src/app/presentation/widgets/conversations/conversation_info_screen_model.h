#pragma once

#include "core/events/event_bus.h"
#include "presentation/providers/conversation_info_provider.h"

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace vintorra {

// The narrow window's information page: the same information as the right-hand panel, for the
// conversation the page was opened on. It keeps its own member list on a bus of its own, so the
// member profile sheet opened from it (which closes every right-hand panel) leaves the page as it is.
class ConversationInfoScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY conversationIdChanged)
    Q_PROPERTY(vintorra::ConversationInfoProvider *info READ info CONSTANT)

public:
    explicit ConversationInfoScreenModel(QObject *parent = nullptr);
    ~ConversationInfoScreenModel() override;

    QString conversationId() const { return m_conversationId; }
    // Shows the conversation of the current list with that id; an id the list does not hold shows nothing.
    void setConversationId(const QString &id);
    ConversationInfoProvider *info() { return &m_info; }

Q_SIGNALS:
    void conversationIdChanged();

private:
    EventBus m_pageBus;
    ConversationInfoProvider m_info;
    QString m_conversationId;
};

} // namespace vintorra
