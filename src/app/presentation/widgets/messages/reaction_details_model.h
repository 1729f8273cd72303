#pragma once

#include "domain/entities/message_parts.h"
#include "presentation/utils/variant_rows_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MessagesPanelModel;

// Who reacted to one message, reaction by reaction: opens at once with the summaries the message
// holds, then asks once for the full lists and shows them when they come (a failed or empty answer
// keeps what it opened with). One tab per reaction; the selected tab's people are listed.
class ReactionDetailsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *tabs READ tabModel CONSTANT)    // key, value, count, selected
    Q_PROPERTY(QAbstractItemModel *users READ userModel CONSTANT)  // userId, username, displayName, avatarUrl
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY changed)
    // The spinner under the tabs: the selected reaction's people are not known yet.
    Q_PROPERTY(bool waitingForUsers READ waitingForUsers NOTIFY changed)
    // The selected reaction's count as text when its people are not known after loading.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)

public:
    using Loader = std::function<QCoro::Task<QList<ReactionSummary>>(QString messageId)>;

    explicit ReactionDetailsModel(QObject *parent = nullptr);

    // Shows `reactions` and loads the full lists through `load`; a later start makes an earlier
    // load's answer count for nothing.
    void start(const QString &messageId, QList<ReactionSummary> reactions, Loader load);
    // The same over the timeline's message list.
    Q_INVOKABLE void startFor(vintorra::MessagesPanelModel *panel, const QString &messageId);
    Q_INVOKABLE void selectTab(int index);
    // A tap on a person: the profile as the views that list people open it.
    Q_INVOKABLE void openProfile(const QString &userId, double windowWidth);

    VariantRowsModel *tabs() { return &m_tabs; }
    VariantRowsModel *users() { return &m_users; }
    QAbstractItemModel *tabModel() { return &m_tabs; }
    QAbstractItemModel *userModel() { return &m_users; }
    bool loading() const { return m_loading; }
    bool empty() const { return m_reactions.isEmpty(); }
    int selectedTab() const { return m_selected; }
    bool waitingForUsers() const;
    QString countText() const;
    const QList<ReactionSummary> &reactions() const { return m_reactions; }

signals:
    void changed();

private:
    QCoro::Task<> loadFull(QString messageId, Loader load, quint64 generation);
    void refresh();
    const ReactionSummary *selected() const;

    VariantRowsModel m_tabs{{"key", "value", "count", "selected"}};
    VariantRowsModel m_users{{"userId", "username", "displayName", "avatarUrl"}};
    QList<ReactionSummary> m_reactions;
    bool m_loading = false;
    int m_selected = 0;
    quint64 m_generation = 0;
};

} // namespace vintorra
