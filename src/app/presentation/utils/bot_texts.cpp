/*
 * Builds the Russian texts for bots from plain values, without state or side effects. Numbers
 * decide the wording: a count picks its plural form, and the number of channel names found decides
 * between a full list and a shortened one.
 */
#include "presentation/utils/bot_texts.h"

#include "domain/entities/conversation.h"

namespace vintorra::bottexts {

QString cardSubtitle(const BotAccount &bot) {
    const QString count = bot.messageCount < 1 ? QStringLiteral("Нет сообщений")
                                               : QStringLiteral("%1 сообщ.").arg(bot.messageCount);
    return bot.name + QStringLiteral(" · ") + count;
}

QString channelsWord(qsizetype count) {
    // The last two digits are needed because 11 to 14 break the last-digit rule: 21 gives "канал
    // выбран" but 11 and 111 give "каналов выбрано", and 22 gives "канала выбрано" but 12 does
    // not.
    const qsizetype lastTwo = count % 100;
    const qsizetype last = count % 10;
    if (last == 1 && lastTwo != 11) return QStringLiteral("канал выбран");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return QStringLiteral("канала выбрано");
    return QStringLiteral("каналов выбрано");
}

QString channelSummary(const QStringList &channelIds, const QList<Conversation> &channels) {
    if (channelIds.isEmpty()) return QStringLiteral("Все текстовые каналы");
    // Names follow the order of `channelIds`, and an id with no matching channel is skipped.
    QStringList names;
    for (const QString &id : channelIds) {
        for (const Conversation &channel : channels) {
            if (channel.id == id) {
                names.append(channel.name);
                break;
            }
        }
    }
    if (names.isEmpty()) return QStringLiteral("%1 выбрано").arg(channelIds.size());
    if (names.size() <= 3) return names.join(QStringLiteral(", "));
    // With five names found, the first three are listed, followed by "и ещё 2".
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" и ещё %1").arg(names.size() - 3);
}

QString deliveryModeLabel(BotEventDeliveryMode mode) {
    switch (mode) {
    case BotEventDeliveryMode::webhook: return QStringLiteral("Webhook");
    case BotEventDeliveryMode::poll: return QStringLiteral("Опрос");
    // Leaves the switch for the shared return, which also answers a value outside the listed ones.
    case BotEventDeliveryMode::none: break;
    }
    return QStringLiteral("Без событий");
}

QString createdDate(const QDateTime &createdAt) {
    const QDate date = createdAt.date();
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace vintorra::bottexts
