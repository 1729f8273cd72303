#pragma once

#include "domain/entities/integration/bot_account.h"

#include <QList>
#include <QString>

namespace vintorra {

struct Conversation;

// The texts the bot screens show, apart from the views so they can be read in a test.
namespace bottexts {

// "<handle> · 12 сообщ.", or "<handle> · Нет сообщений" below one message.
QString cardSubtitle(const BotAccount &bot);
// 1 "канал выбран", 3 "канала выбрано", 5 and 11 "каналов выбрано".
QString channelsWord(qsizetype count);
// The bot's channels by name: all text channels when none is chosen, the count when none is known,
// up to three names, else three and how many more.
QString channelSummary(const QStringList &channelIds, const QList<Conversation> &channels);
// The delivery mode as the detail screen names it.
QString deliveryModeLabel(BotEventDeliveryMode mode);
// "05.03.2025", from the date's own fields.
QString createdDate(const QDateTime &createdAt);

} // namespace bottexts

} // namespace vintorra
