#pragma once

#include "domain/entities/integration/bot_account.h"
#include "presentation/utils/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace vintorra {

// One bot card as the list shows it.
struct BotRow {
    QString id;
    QString title;     // the resolved display name
    QString subtitle;  // handle and message count
    QString avatarUrl;
    bool isActive = true;

    static BotRow of(const BotAccount &bot);
    const QString &key() const { return id; }
    bool operator==(const BotRow &other) const = default;
};

// The bots of the holder's space, in the service's order, row by row.
class BotListModel : public KeyedListModel<BotRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by IntegrationBotsProvider")
public:
    enum Role { BotIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, AvatarUrlRole, IsActiveRole };
    Q_ENUM(Role)

    using KeyedListModel<BotRow>::KeyedListModel;

    void setBots(const QList<BotAccount> &bots);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vintorra
