/*
 * Turns bot accounts into flat rows and serves them to QML by role. setBots builds the complete
 * new row list through BotRow::of and hands it to applyRows of the keyed base; data() then reads
 * from those rows only.
 */
#include "presentation/providers/integrations/bot_list_model.h"

#include "presentation/utils/bot_texts.h"

namespace vintorra {

BotRow BotRow::of(const BotAccount &bot) {
    return BotRow{bot.id, bot.resolvedDisplayName(), bottexts::cardSubtitle(bot), bot.avatarUrl.value_or(QString()),
                  bot.isActive};
}

void BotListModel::setBots(const QList<BotAccount> &bots) {
    QList<BotRow> rows;
    rows.reserve(bots.size());
    for (const BotAccount &bot : bots) rows.append(BotRow::of(bot));
    applyRows(std::move(rows));
}

QVariant BotListModel::data(const QModelIndex &index, int role) const {
    // Guards rows().at(), which requires a row within the list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const BotRow &row = rows().at(index.row());
    switch (role) {
    case BotIdRole: return row.id;
    case TitleRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case AvatarUrlRole: return row.avatarUrl;
    case IsActiveRole: return row.isActive;
    default: return {};
    }
}

// Each role needs an entry both here and in data(); QML delegates bind to these names.
QHash<int, QByteArray> BotListModel::roleNames() const {
    return {{BotIdRole, "botId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {AvatarUrlRole, "avatarUrl"},
            {IsActiveRole, "isActive"}};
}

} // namespace vintorra
