/*
 * Holds the bots, incoming webhooks and outgoing webhooks of each space and decides who may change
 * them. A manager's request passes manages, finds its record within that space, changes it, and
 * returns an answer together with a push for the space's managers. Outside traffic takes two
 * steps: checkIncoming or outgoingFor decides before a post, and recordIncoming or recordOutgoing
 * logs the result after it; the posting itself is left to the caller. Each kind of record lives in
 * a map by id and in a list of ids giving the order of listing, and the two must change together.
 */
#include "families/integration_store.h"

#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "families/conversation_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace vintorra::devservice {

namespace {

using json::stringOr;

// The one permission that both opens the requests below and selects who receives their pushes, so
// whoever may change an integration is also told of changes to it.
const QString kManagePermission = QStringLiteral("space:manage");

// Tokens are kept as this digest, 32 raw bytes, so a presented token can be checked but a stored
// one can't be shown again. Signing secrets can't be kept this way, since computing a signature
// needs the secret itself.
QByteArray digestOf(const QString &secret) {
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

// A fresh secret: a prefix and 32 random hex digits.
QString freshSecret(const char *prefix) {
    // The buffer may start uninitialized because the next call overwrites all of it: four 32-bit
    // words are exactly 16 bytes, which toHex turns into 32 digits. Change the size and the word
    // count together, or part of the secret would not be random.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return QLatin1StringView(prefix) + QString::fromLatin1(bytes.toHex());
}

// Converts to UTC first, so the text does not depend on the zone the time was held in: noon at
// +03:00 becomes 09:00:00.000Z on the same day.
QString isoOf(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// Strict parsing refuses malformed text instead of repairing it. Plain http, an address without a
// host and one with a "#part" are refused as well; a port, path or query is allowed.
bool isHttpsWithHost(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1StringView("https") && !url.host().isEmpty() && !url.hasFragment();
}

} // namespace

IntegrationStore::IntegrationStore(SpaceStore &spaces, ConversationStore &conversations, Clock &clock)
    : m_spaces(spaces), m_conversations(conversations), m_clock(clock) {}

// One counter serves bots, webhooks of both directions and logged deliveries, so numbers are
// unique across kinds but have gaps within one. With the counter at 7, a new bot becomes
// "bot-000007" and a webhook made next "whk-000008". Six digits are a minimum width: 1000000 is
// written with all seven.
QString IntegrationStore::newId(const char *prefix) {
    return QStringLiteral("%1-%2").arg(QLatin1StringView(prefix)).arg(m_nextId++, 6, 10, QLatin1Char('0'));
}

// The gate that the manager requests go through first. On success spaceId is filled and not empty,
// and the callers then use it to confine their lookups to that space; on failure refusal holds the
// text for the answer. Membership is tested before the permission, so an outsider hears that they
// are not a member rather than that they lack admin access.
bool IntegrationStore::manages(const QString &caller, const QJsonObject &payload, QString &spaceId, QString &refusal) const {
    spaceId = stringOr(payload, QLatin1StringView("space_id"));
    if (spaceId.isEmpty()) {
        refusal = QStringLiteral("space_id is required");
        return false;
    }
    if (!m_spaces.isMember(spaceId, caller)) {
        refusal = QStringLiteral("not a member of this space");
        return false;
    }
    if (!m_spaces.permissionsOf(spaceId, caller).contains(kManagePermission)) {
        refusal = QStringLiteral("admin access required");
        return false;
    }
    return true;
}

// Works out the receivers at the moment of the change, so a member who has just gained or lost the
// permission is treated accordingly. The caller is not left out. The result is one push with a
// list of receivers, and that list may be empty.
QList<SpacePush> IntegrationStore::toManagers(const QString &spaceId, const QString &type, const QJsonObject &payload) const {
    QStringList managers;
    for (const QString &userId : m_spaces.connectableMemberIds(spaceId))
        if (m_spaces.permissionsOf(spaceId, userId).contains(kManagePermission)) managers.append(userId);
    return {SpacePush{managers, type, payload}};
}

// --- bots ----------------------------------------------------------------------------------------

QJsonObject IntegrationStore::botJson(const DevBot &bot) const {
    // The form of a bot that goes into answers and into pushes to every manager, so the token
    // digest must stay out of it. The conversations the bot was invited to are not listed either;
    // channel_ids is a separate setting. Bots have no on/off state here, hence the constant
    // is_active.
    QJsonObject out{{"id", bot.id},
                    {"space_id", bot.spaceId},
                    {"name", bot.name},
                    {"description", bot.description},
                    {"is_active", true},
                    {"message_count", bot.messageCount},
                    {"created_by", bot.createdBy},
                    {"created_at", isoOf(bot.createdAt)},
                    {"updated_at", isoOf(bot.updatedAt)},
                    {"event_delivery_mode", bot.deliveryMode},
                    {"event_types", bot.eventTypes},
                    {"channel_ids", bot.channelIds}};
    // Optional texts are left out when empty instead of being sent as empty strings, so a reader
    // must take a missing key as "not set".
    if (!bot.displayName.isEmpty()) out.insert(QStringLiteral("display_name"), bot.displayName);
    if (!bot.avatarUrl.isEmpty()) out.insert(QStringLiteral("avatar_url"), bot.avatarUrl);
    if (!bot.webhookUrl.isEmpty()) out.insert(QStringLiteral("webhook_url"), bot.webhookUrl);
    return out;
}

// A bot of another space counts as not found, which stops a manager of one space from reaching
// another space's bot by its id. The pointer leads into m_bots: use it at once and don't keep it
// past an insertion or removal.
DevBot *IntegrationStore::botIn(const QString &spaceId, const QJsonObject &payload) {
    const auto it = m_bots.find(stringOr(payload, QLatin1StringView("bot_id")));
    return it == m_bots.end() || it->spaceId != spaceId ? nullptr : &*it;
}

// Walks the list of ids rather than the map, so bots appear in the order they were created.
IntegrationStore::Outcome IntegrationStore::listBots(const QString &caller, const QJsonObject &payload) const {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    QJsonArray bots;
    for (const QString &id : m_botOrder)
        if (m_bots.value(id).spaceId == spaceId) bots.append(botJson(m_bots.value(id)));
    return Outcome::ok({{"bots", bots}});
}

// Checks the name and, for webhook delivery, the address before anything is stored, so a refused
// request leaves no bot behind. The refusal over the address comes after newId and merely skips a
// number.
IntegrationStore::Outcome IntegrationStore::createBot(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    // One to 32 characters: a first, up to 30 in the middle and a last. Lower-case letters, digits
    // and hyphens are allowed, with no hyphen at either end, so "a" and "build-bot" pass while
    // "-bot", "Bot" and an empty name are refused.
    static const QRegularExpression handle(QStringLiteral("^[a-z0-9](?:[a-z0-9-]{0,30}[a-z0-9])?$"));
    const QString name = stringOr(payload, QLatin1StringView("name"));
    if (!handle.match(name).hasMatch()) return Outcome::refuse(QStringLiteral("invalid bot name"));
    // Names are unique within a space only; two spaces may each have a bot called "build".
    for (const DevBot &other : std::as_const(m_bots))
        if (other.spaceId == spaceId && other.name == name) return Outcome::refuse(QStringLiteral("bot name already exists"));
    DevBot bot;
    bot.id = newId("bot");
    bot.spaceId = spaceId;
    bot.name = name;
    bot.displayName = stringOr(payload, QLatin1StringView("display_name"));
    bot.description = stringOr(payload, QLatin1StringView("description"));
    bot.avatarUrl = stringOr(payload, QLatin1StringView("avatar_url"));
    bot.createdBy = caller;
    bot.createdAt = bot.updatedAt = m_clock.now();
    bot.deliveryMode = stringOr(payload, QLatin1StringView("event_delivery_mode"), QStringLiteral("none"));
    bot.eventTypes = json::arrayOr(payload, QLatin1StringView("event_types"));
    bot.channelIds = json::arrayOr(payload, QLatin1StringView("channel_ids"));
    bot.webhookUrl = stringOr(payload, QLatin1StringView("webhook_url"));
    if (bot.deliveryMode == QLatin1StringView("webhook") && !isHttpsWithHost(bot.webhookUrl))
        return Outcome::refuse(QStringLiteral("webhook_url must be an https address"));
    // The plain token exists only in this answer. The record keeps its digest and the push below
    // carries botJson alone, so a lost token can only be replaced through regenerateBotToken.
    const QString token = freshSecret("qvb_");
    bot.tokenDigest = digestOf(token);
    QJsonObject answer{{"bot", botJson(bot)}, {"token", token}};
    if (bot.deliveryMode == QLatin1StringView("webhook"))
        answer.insert(QStringLiteral("webhook_signing_secret"), freshSecret("whsec_"));
    m_bots.insert(bot.id, bot);
    m_botOrder.append(bot.id);
    return Outcome::ok(answer, toManagers(spaceId, QStringLiteral("integration.bot.created"), {{"bot", botJson(bot)}}));
}

// A partial update: each field is read with its present value as the fallback, so what the payload
// leaves out stays as it was. An empty display name that is sent does replace the old one, and
// botJson then omits the key.
IntegrationStore::Outcome IntegrationStore::updateBot(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    DevBot *bot = botIn(spaceId, payload);
    if (!bot) return Outcome::refuse(QStringLiteral("bot not found"));
    bot->name = stringOr(payload, QLatin1StringView("name"), bot->name);
    bot->displayName = stringOr(payload, QLatin1StringView("display_name"), bot->displayName);
    bot->description = stringOr(payload, QLatin1StringView("description"), bot->description);
    bot->avatarUrl = stringOr(payload, QLatin1StringView("avatar_url"), bot->avatarUrl);
    bot->deliveryMode = stringOr(payload, QLatin1StringView("event_delivery_mode"), bot->deliveryMode);
    bot->eventTypes = json::arrayOr(payload, QLatin1StringView("event_types"), bot->eventTypes);
    bot->channelIds = json::arrayOr(payload, QLatin1StringView("channel_ids"), bot->channelIds);
    bot->webhookUrl = stringOr(payload, QLatin1StringView("webhook_url"), bot->webhookUrl);
    bot->updatedAt = m_clock.now();
    const QJsonObject json = botJson(*bot);
    return Outcome::ok({{"bot", json}}, toManagers(spaceId, QStringLiteral("integration.bot.updated"), {{"bot", json}}));
}

// Removes the bot from the map and from the order list. Its token stops working at once, because
// botOfToken searches the map.
IntegrationStore::Outcome IntegrationStore::deleteBot(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    DevBot *bot = botIn(spaceId, payload);
    if (!bot) return Outcome::refuse(QStringLiteral("bot not found"));
    // Copied before the removal: the bot pointer leads into the map and is dead after remove,
    // while the id is still needed for the order list and the push.
    const QString id = bot->id;
    m_bots.remove(id);
    m_botOrder.removeAll(id);
    return Outcome::ok({{"deleted", true}},
                       toManagers(spaceId, QStringLiteral("integration.bot.deleted"), {{"bot_id", id}, {"space_id", spaceId}}));
}

// Overwriting the digest ends the old token immediately; there is no period in which both work.
// The bot keeps its id, its invitations and its message count. As at creation, the new token goes
// to the caller alone and the push carries only the bot.
IntegrationStore::Outcome IntegrationStore::regenerateBotToken(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    DevBot *bot = botIn(spaceId, payload);
    if (!bot) return Outcome::refuse(QStringLiteral("bot not found"));
    const QString token = freshSecret("qvb_");
    bot->tokenDigest = digestOf(token);
    bot->updatedAt = m_clock.now();
    const QJsonObject json = botJson(*bot);
    return Outcome::ok({{"bot", json}, {"token", token}},
                       toManagers(spaceId, QStringLiteral("integration.bot.token_rotated"), {{"bot", json}}));
}

// Grants a bot the right to write in one conversation; botMayWrite looks at nothing else. Inviting
// it again changes nothing, and no push is sent.
IntegrationStore::Outcome IntegrationStore::inviteBot(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    DevBot *bot = botIn(spaceId, payload);
    if (!bot) return Outcome::refuse(QStringLiteral("bot not found"));
    const QString conversationId = stringOr(payload, QLatin1StringView("conversation_id"));
    const ConversationRecord *conversation = m_conversations.find(conversationId);
    // The caller must have access too, so managing the space is not enough to put a bot into a
    // conversation the manager can't open. The three cases share one refusal, which doesn't reveal
    // whether the conversation exists.
    if (!conversation || conversation->spaceId != spaceId || !m_conversations.canAccess(conversationId, caller))
        return Outcome::refuse(QStringLiteral("conversation not found"));
    bot->conversations.insert(conversationId);
    return Outcome::ok({{"invited", true}});
}

// Hashes the presented token and compares it with the digest of every bot, in all spaces: the
// token alone identifies the bot, so no space or bot id is needed. An empty token names nobody.
// The pointer is valid only until m_bots changes.
const DevBot *IntegrationStore::botOfToken(const QString &token) const {
    if (token.isEmpty()) return nullptr;
    const QByteArray digest = digestOf(token);
    for (const DevBot &bot : m_bots)
        if (bot.tokenDigest == digest) return &bot;
    return nullptr;
}

// Null for an unknown id. Message authors may be people, webhooks or bots, so callers use that
// null to tell whether an author is a bot at all.
const DevBot *IntegrationStore::bot(const QString &botId) const {
    const auto it = m_bots.find(botId);
    return it == m_bots.end() ? nullptr : &*it;
}

// Goes by the conversations given through inviteBot. The channel_ids setting of the bot grants no
// right to write, and a deleted bot may write nowhere.
bool IntegrationStore::botMayWrite(const QString &botId, const QString &conversationId) const {
    const DevBot *found = bot(botId);
    return found && found->conversations.contains(conversationId);
}

// Counts a message that was accepted. It leaves updatedAt alone and sends no push, so managers see
// the new count with the next list or change of the bot.
void IntegrationStore::countMessage(const QString &botId) {
    const auto it = m_bots.find(botId);
    if (it != m_bots.end()) ++it->messageCount;
}

// --- incoming webhooks ---------------------------------------------------------------------------

QJsonObject IntegrationStore::webhookJson(const DevIncomingWebhook &webhook) const {
    // Used for answers and pushes alike, so the token digest and the signing secret are kept out;
    // the secret is added separately to the answers that create or rotate it.
    QJsonObject out{{"id", webhook.id},
                    {"space_id", webhook.spaceId},
                    {"name", webhook.name},
                    {"description", webhook.description},
                    {"channel_id", webhook.channelId},
                    {"is_active", webhook.isActive},
                    {"error_count", webhook.errorCount},
                    {"consecutive_failures", webhook.consecutiveFailures},
                    {"created_by", webhook.createdBy},
                    {"created_at", isoOf(webhook.createdAt)},
                    {"updated_at", isoOf(webhook.updatedAt)},
                    {"require_signature", webhook.requireSignature}};
    if (!webhook.iconEmoji.isEmpty()) out.insert(QStringLiteral("icon_emoji"), webhook.iconEmoji);
    if (!webhook.iconUrl.isEmpty()) out.insert(QStringLiteral("icon_url"), webhook.iconUrl);
    // The reason can be fixed because a manager's toggle is what turns a webhook off here;
    // failures are counted but don't disable it.
    if (!webhook.isActive) out.insert(QStringLiteral("disabled_reason"), QStringLiteral("manual"));
    // Set by the first successful post, so a webhook that has received nothing but refused posts
    // has no such key.
    if (webhook.lastDeliveryAt.isValid()) out.insert(QStringLiteral("last_delivery_at"), isoOf(webhook.lastDeliveryAt));
    return out;
}

// Also serves to tell whether a message's author is a webhook, with null meaning it is not. The
// pointer leads into m_webhooks and must not outlive a change to the map.
const DevIncomingWebhook *IntegrationStore::webhook(const QString &webhookId) const {
    const auto it = m_webhooks.find(webhookId);
    return it == m_webhooks.end() ? nullptr : &*it;
}

IntegrationStore::Outcome IntegrationStore::listWebhooks(const QString &caller, const QJsonObject &payload) const {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    QJsonArray list;
    for (const QString &id : m_webhookOrder)
        if (m_webhooks.value(id).spaceId == spaceId) list.append(webhookJson(m_webhooks.value(id)));
    return Outcome::ok({{"webhooks", list}});
}

// The name and the channel are checked before the id is drawn and the record stored. The channel
// must belong to the same space, since the webhook will write there under its own id.
IntegrationStore::Outcome IntegrationStore::createWebhook(const QString &caller, const QJsonObject &payload,
                                                          const QString &postingBase) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    DevIncomingWebhook webhook;
    webhook.name = stringOr(payload, QLatin1StringView("name")).trimmed();
    webhook.channelId = stringOr(payload, QLatin1StringView("channel_id"));
    if (webhook.name.isEmpty()) return Outcome::refuse(QStringLiteral("name is required"));
    const ConversationRecord *channel = m_conversations.find(webhook.channelId);
    if (!channel || channel->spaceId != spaceId) return Outcome::refuse(QStringLiteral("conversation not found"));
    webhook.id = newId("whk");
    webhook.spaceId = spaceId;
    webhook.description = stringOr(payload, QLatin1StringView("description"));
    webhook.iconEmoji = stringOr(payload, QLatin1StringView("icon_emoji"));
    webhook.iconUrl = stringOr(payload, QLatin1StringView("icon_url"));
    // Signatures are required unless the creator turns them off. Neither branch of updateWebhook
    // changes this choice.
    webhook.requireSignature = json::boolOr(payload, QLatin1StringView("require_signature"), true);
    webhook.createdBy = caller;
    webhook.createdAt = webhook.updatedAt = m_clock.now();
    const QString token = freshSecret("");
    webhook.tokenDigest = digestOf(token);
    webhook.signingSecret = freshSecret("whsec_");
    m_webhooks.insert(webhook.id, webhook);
    m_webhookOrder.append(webhook.id);
    const QJsonObject json = webhookJson(webhook);
    // The address is the base, the id and the plain token, so postingBase must end with a slash;
    // incomingPost splits the remainder into exactly these two parts. Address and secret go only
    // to the creator, while the managers' push carries the webhook without them.
    return Outcome::ok({{"webhook", json}, {"webhook_url", postingBase + webhook.id + QLatin1Char('/') + token},
                        {"signing_secret", webhook.signingSecret}},
                       toManagers(spaceId, QStringLiteral("integration.webhook.created"), {{"webhook", json}}));
}

// Serves two requests. With toggle only is_active is read; without it only the descriptive fields
// and the channel are, so an edit can't switch a webhook on or off by accident.
IntegrationStore::Outcome IntegrationStore::updateWebhook(const QString &caller, const QJsonObject &payload, bool toggle) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const auto it = m_webhooks.find(stringOr(payload, QLatin1StringView("webhook_id")));
    if (it == m_webhooks.end() || it->spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    if (toggle) {
        // Sets the state that was sent rather than flipping the present one. Repeating a request
        // is therefore harmless, and a payload without is_active leaves the state alone.
        it->isActive = json::boolOr(payload, QLatin1StringView("is_active"), it->isActive);
    } else {
        it->name = stringOr(payload, QLatin1StringView("name"), it->name);
        it->description = stringOr(payload, QLatin1StringView("description"), it->description);
        it->channelId = stringOr(payload, QLatin1StringView("channel_id"), it->channelId);
        it->iconEmoji = stringOr(payload, QLatin1StringView("icon_emoji"), it->iconEmoji);
        it->iconUrl = stringOr(payload, QLatin1StringView("icon_url"), it->iconUrl);
    }
    it->updatedAt = m_clock.now();
    const QJsonObject json = webhookJson(*it);
    return Outcome::ok({{"webhook", json}}, toManagers(spaceId, QStringLiteral("integration.webhook.updated"), {{"webhook", json}}));
}

// An unknown id and an id of another space get the same refusal. The id must leave both the map
// and the order list, since listWebhooks walks the list and looks each id up in the map.
IntegrationStore::Outcome IntegrationStore::deleteWebhook(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const QString id = stringOr(payload, QLatin1StringView("webhook_id"));
    if (!m_webhooks.contains(id) || m_webhooks.value(id).spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    m_webhooks.remove(id);
    m_webhookOrder.removeAll(id);
    return Outcome::ok({{"deleted", true}}, toManagers(spaceId, QStringLiteral("integration.webhook.deleted"), {{"webhook_id", id}}));
}

// Replaces the token and the signing secret together, so a sender needs both new values: the old
// address is answered with 401 from now on. The id, the settings and the log stay.
IntegrationStore::Outcome IntegrationStore::rotateWebhookToken(const QString &caller, const QJsonObject &payload,
                                                               const QString &postingBase) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const auto it = m_webhooks.find(stringOr(payload, QLatin1StringView("webhook_id")));
    if (it == m_webhooks.end() || it->spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    const QString token = freshSecret("");
    it->tokenDigest = digestOf(token);
    it->signingSecret = freshSecret("whsec_");
    it->updatedAt = m_clock.now();
    const QJsonObject json = webhookJson(*it);
    return Outcome::ok({{"webhook", json}, {"webhook_url", postingBase + it->id + QLatin1Char('/') + token},
                        {"signing_secret", it->signingSecret}},
                       toManagers(spaceId, QStringLiteral("integration.webhook.token_rotated"), {{"webhook", json}}));
}

namespace {

// Redirects count as failures, as does a status of 0.
bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

// "all" keeps every delivery, "success" the 2xx answers, "failed" the rest; another filter is refused.
std::optional<bool> keepsDelivery(const QString &filter, int httpStatus) {
    if (filter == QLatin1StringView("all")) return true;
    if (filter == QLatin1StringView("success")) return isSuccessStatus(httpStatus);
    if (filter == QLatin1StringView("failed")) return !isSuccessStatus(httpStatus);
    return std::nullopt;
}

// The key is the secret's text in UTF-8, prefix included, not the bytes its hex digits stand for.
// A sender must use the secret exactly as it was handed out.
QByteArray hmacHexOf(const QString &secret, const QByteArray &body) {
    return QMessageAuthenticationCode::hash(body, secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace

// Gives "sha256=" and 64 hex digits, 71 bytes in all. It covers the body's exact bytes, so JSON
// that is parsed and written again with other spacing gets a different signature.
QByteArray signatureOf(const QString &secret, const QByteArray &body) { return "sha256=" + hmacHexOf(secret, body); }

IntegrationStore::Outcome IntegrationStore::webhookLogs(const QString &caller, const QJsonObject &payload) const {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const auto it = m_webhooks.find(stringOr(payload, QLatin1StringView("webhook_id")));
    if (it == m_webhooks.end() || it->spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    const QString filter = stringOr(payload, QLatin1StringView("filter"), QStringLiteral("all"));
    // A trial with any status tells whether the filter is known, because an unknown one gives no
    // value whatever the status. After this check the dereference in the loop can't meet an empty
    // optional.
    if (!keepsDelivery(filter, 200)) return Outcome::refuse(QStringLiteral("invalid filter"));
    QJsonArray logs;
    // Deliveries are stored newest first, so the log comes out in that order without sorting.
    for (const DevIncomingDelivery &d : it->deliveries) {
        if (!*keepsDelivery(filter, d.httpStatus)) continue;
        QJsonObject log{{"timestamp", isoOf(d.at)}, {"http_status", d.httpStatus}, {"response_ms", d.responseMs}};
        if (!d.error.isEmpty()) log.insert(QStringLiteral("error"), d.error);
        logs.append(log);
    }
    return Outcome::ok({{"logs", logs}});
}

// Only checks that a test may be sent and returns the webhook; the message itself is posted by
// testIncoming. A disabled webhook is refused, just as checkIncoming refuses real posts to it.
IntegrationStore::Outcome IntegrationStore::testWebhook(const QString &caller, const QJsonObject &payload) const {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const auto it = m_webhooks.find(stringOr(payload, QLatin1StringView("webhook_id")));
    if (it == m_webhooks.end() || it->spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    if (!it->isActive) return Outcome::refuse(QStringLiteral("webhook is disabled"));
    return Outcome::ok({{"webhook", webhookJson(*it)}});
}

// Decides in a fixed order: the webhook, its token, its state, the signature. A caller without the
// token thus learns nothing about whether the webhook is disabled. Every verdict except the 404
// carries the webhook, even a refusal, and that is what lets the caller log failed attempts.
DevIncomingVerdict IntegrationStore::checkIncoming(const QString &webhookId, const QString &token, const QByteArray &body,
                                                   const QByteArray &signature) const {
    const DevIncomingWebhook *found = webhook(webhookId);
    if (!found) return {404, QStringLiteral("webhook not found"), nullptr};
    if (token.isEmpty() || digestOf(token) != found->tokenDigest) return {401, QStringLiteral("invalid webhook token"), found};
    if (!found->isActive) return {403, QStringLiteral("webhook is disabled"), found};
    if (found->requireSignature) {
        const QByteArray expected = signatureOf(found->signingSecret, body);
        // Compared in full whatever the first difference, so the answer's time tells nothing.
        if (signature.isEmpty()) return {401, QStringLiteral("missing signature"), found};
        // A wrong length sets a bit at the start, and since the loop only ORs bits in, nothing can
        // clear it; this catches a signature that is right but has extra bytes at its end. For a
        // short signature the missing bytes are read as 0, which keeps the loop inside its bounds.
        char difference = signature.size() == expected.size() ? 0 : 1;
        for (qsizetype i = 0; i < expected.size(); ++i)
            difference |= static_cast<char>(expected.at(i) ^ (i < signature.size() ? signature.at(i) : 0));
        if (difference != 0) return {401, QStringLiteral("invalid signature"), found};
    }
    return {200, {}, found};
}

// Logs one post, whether accepted or refused, and updates the counters. A success clears
// consecutiveFailures but not errorCount, which is a running total: after 401, 400 and 200 they
// stand at 0 and 2. A webhook that no longer exists yields no push.
QList<SpacePush> IntegrationStore::recordIncoming(const QString &webhookId, int httpStatus, qint64 responseMs,
                                                  const QString &error) {
    const auto it = m_webhooks.find(webhookId);
    if (it == m_webhooks.end()) return {};
    it->deliveries.prepend({m_clock.now(), httpStatus, responseMs, error});
    if (isSuccessStatus(httpStatus)) {
        it->consecutiveFailures = 0;
        it->lastDeliveryAt = m_clock.now();
    } else {
        ++it->errorCount;
        ++it->consecutiveFailures;
    }
    return toManagers(it->spaceId, QStringLiteral("integration.webhook.updated"), {{"webhook", webhookJson(*it)}});
}

// --- outgoing webhooks ---------------------------------------------------------------------------

QJsonObject IntegrationStore::outgoingJson(const DevOutgoingWebhook &webhook) const {
    // Starts from the settings as the manager sent them and writes the store's own fields over
    // them, so a setting can't replace the id, the space or the state. The signing secret is not
    // part of the result.
    QJsonObject out = webhook.settings;
    out.insert(QStringLiteral("id"), webhook.id);
    out.insert(QStringLiteral("space_id"), webhook.spaceId);
    out.insert(QStringLiteral("is_active"), webhook.isActive);
    out.insert(QStringLiteral("consecutive_failures"), webhook.consecutiveFailures);
    // The first delivery is the latest one, because recordOutgoing puts new ones in front. Success
    // is judged by an empty error text, not by the HTTP status.
    if (!webhook.deliveries.isEmpty()) {
        out.insert(QStringLiteral("last_delivery_at"), isoOf(webhook.deliveries.first().createdAt));
        out.insert(QStringLiteral("last_delivery_status"), webhook.deliveries.first().error.isEmpty() ? "delivered" : "failed");
    }
    out.insert(QStringLiteral("created_by"), webhook.createdBy);
    out.insert(QStringLiteral("created_at"), isoOf(webhook.createdAt));
    out.insert(QStringLiteral("updated_at"), isoOf(webhook.updatedAt));
    return out;
}

IntegrationStore::Outcome IntegrationStore::listOutgoing(const QString &caller, const QJsonObject &payload) const {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    QJsonArray list;
    for (const QString &id : m_outgoingOrder)
        if (m_outgoing.value(id).spaceId == spaceId) list.append(outgoingJson(m_outgoing.value(id)));
    return Outcome::ok({{"webhooks", list}});
}

// Besides answering its own request, this is the access check for outgoingDeliveries and for the
// test send, which go on only if it doesn't refuse.
IntegrationStore::Outcome IntegrationStore::getOutgoing(const QString &caller, const QJsonObject &payload) const {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const auto it = m_outgoing.find(stringOr(payload, QLatin1StringView("webhook_id")));
    if (it == m_outgoing.end() || it->spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    return Outcome::ok({{"webhook", outgoingJson(*it)}});
}

// The address is checked before the record is made. The signing secret is returned here and
// otherwise only when it is rotated.
IntegrationStore::Outcome IntegrationStore::createOutgoing(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    if (!isHttpsWithHost(stringOr(payload, QLatin1StringView("url")))) return Outcome::refuse(QStringLiteral("url must use https"));
    DevOutgoingWebhook webhook;
    webhook.id = newId("out");
    webhook.spaceId = spaceId;
    // Copies only the listed keys and ignores the rest of the payload. Values are kept as sent and
    // interpreted when a message arrives, so a key that was not sent stays absent from the
    // settings and from the answers.
    for (const char *key : {"name", "description", "url", "event_types", "channel_ids", "trigger", "trigger_config_json",
                            "include_context", "context_size"})
        if (payload.contains(QLatin1StringView(key))) webhook.settings.insert(QLatin1StringView(key), payload.value(QLatin1StringView(key)));
    webhook.createdBy = caller;
    webhook.createdAt = webhook.updatedAt = m_clock.now();
    webhook.signingSecret = freshSecret("whsec_");
    m_outgoing.insert(webhook.id, webhook);
    m_outgoingOrder.append(webhook.id);
    const QJsonObject json = outgoingJson(webhook);
    return Outcome::ok({{"webhook", json}, {"signing_secret", webhook.signingSecret}},
                       toManagers(spaceId, QStringLiteral("integration.outgoing.created"), {{"webhook", json}}));
}

IntegrationStore::Outcome IntegrationStore::updateOutgoing(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const auto it = m_outgoing.find(stringOr(payload, QLatin1StringView("webhook_id")));
    if (it == m_outgoing.end() || it->spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    // Only keys present in the payload are replaced; the others keep their stored values. A list
    // is replaced whole, not merged: sending channel_ids with one channel drops the earlier ones.
    for (const char *key : {"name", "description", "url", "event_types", "channel_ids", "trigger", "trigger_config_json",
                            "include_context", "context_size"})
        if (payload.contains(QLatin1StringView(key))) it->settings.insert(QLatin1StringView(key), payload.value(QLatin1StringView(key)));
    // The state is kept outside the settings and accepts a real boolean only. A missing value or
    // one of another type, such as the text "false", leaves the webhook as it is.
    const QJsonValue active = payload.value(QLatin1StringView("is_active"));
    if (active.isBool()) it->isActive = active.toBool();
    it->updatedAt = m_clock.now();
    const QJsonObject json = outgoingJson(*it);
    return Outcome::ok({{"webhook", json}}, toManagers(spaceId, QStringLiteral("integration.outgoing.updated"), {{"webhook", json}}));
}

// The delivery log goes with the webhook. A post still waiting for its answer finds no record
// afterwards, and recordOutgoing drops its result.
IntegrationStore::Outcome IntegrationStore::deleteOutgoing(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const QString id = stringOr(payload, QLatin1StringView("webhook_id"));
    if (!m_outgoing.contains(id) || m_outgoing.value(id).spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    m_outgoing.remove(id);
    m_outgoingOrder.removeAll(id);
    return Outcome::ok({{"deleted", true}}, toManagers(spaceId, QStringLiteral("integration.outgoing.deleted"), {{"webhook_id", id}}));
}

// Takes effect with the next message, since outgoingFor reads the secret anew each time. Posts
// already signed keep the old signature, so a receiver may briefly see both.
IntegrationStore::Outcome IntegrationStore::rotateOutgoingSecret(const QString &caller, const QJsonObject &payload) {
    QString spaceId, refusal;
    if (!manages(caller, payload, spaceId, refusal)) return Outcome::refuse(refusal);
    const auto it = m_outgoing.find(stringOr(payload, QLatin1StringView("webhook_id")));
    if (it == m_outgoing.end() || it->spaceId != spaceId) return Outcome::refuse(QStringLiteral("webhook not found"));
    it->signingSecret = freshSecret("whsec_");
    it->updatedAt = m_clock.now();
    const QJsonObject json = outgoingJson(*it);
    return Outcome::ok({{"webhook", json}, {"signing_secret", it->signingSecret}},
                       toManagers(spaceId, QStringLiteral("integration.outgoing.signing_secret_rotated"), {{"webhook", json}}));
}

IntegrationStore::Outcome IntegrationStore::outgoingDeliveries(const QString &caller, const QJsonObject &payload) const {
    const Outcome found = getOutgoing(caller, payload);
    if (found.refused()) return found;
    // The lookup can't miss: getOutgoing has just found this id in the caller's space.
    const DevOutgoingWebhook &webhook = m_outgoing[stringOr(payload, QLatin1StringView("webhook_id"))];
    const QString filter = stringOr(payload, QLatin1StringView("filter"), QStringLiteral("all"));
    const qint64 limit = json::intOr(payload, QLatin1StringView("limit"), 50);
    const bool withBody = json::boolOr(payload, QLatin1StringView("include_payload"), false);
    if (!keepsDelivery(filter, 200)) return Outcome::refuse(QStringLiteral("invalid filter"));
    QJsonArray deliveries;
    for (const DevOutgoingDelivery &d : webhook.deliveries) {
        // Counts the entries kept, not those looked at, so with a limit of 50 and the filter
        // "failed" the answer holds the 50 latest failures, however many successes lie between
        // them. A limit of 0 gives an empty list.
        if (deliveries.size() >= limit) break;
        // An outgoing delivery is judged by its error text, so 200 and 500 merely stand for
        // success and failure in the shared filter. A post that got no HTTP answer but has an
        // error is thus listed under "failed", in agreement with the status below.
        if (!*keepsDelivery(filter, d.error.isEmpty() ? 200 : 500)) continue;
        QJsonObject item{{"id", d.id},
                         {"webhook_id", webhook.id},
                         {"conversation_id", d.conversationId},
                         {"event_type", d.eventType},
                         {"status", d.error.isEmpty() ? "delivered" : "failed"},
                         {"attempt_count", 1},
                         {"http_status", d.httpStatus},
                         {"duration_ms", d.durationMs},
                         {"created_at", isoOf(d.createdAt)}};
        if (!d.error.isEmpty()) item.insert(QStringLiteral("error_reason"), d.error);
        // The cut counts bytes, not characters: 2000 bytes hold about 1000 Cyrillic letters, which
        // take two bytes each in UTF-8.
        if (withBody) item.insert(QStringLiteral("body_preview"), QString::fromUtf8(d.body.left(2000)));
        deliveries.append(item);
    }
    return Outcome::ok({{"deliveries", deliveries}});
}

// Tells whether a message meets the webhook's condition. A trigger that is missing or is neither
// "keywords" nor "mention" lets every message through. The configuration is JSON kept as text; if
// it can't be parsed it becomes an empty object, and then those two triggers match nothing.
bool IntegrationStore::triggerMet(const QJsonObject &settings, const QJsonObject &message) {
    const QString trigger = settings.value(QLatin1StringView("trigger")).toString();
    const QJsonObject config =
        QJsonDocument::fromJson(settings.value(QLatin1StringView("trigger_config_json")).toString().toUtf8()).object();
    const QString text = message.value(QLatin1StringView("text")).toString();
    if (trigger == QLatin1StringView("keywords")) {
        const Qt::CaseSensitivity cs =
            config.value(QLatin1StringView("case_sensitive")).toBool() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // One keyword is enough, and it may be part of a longer word: "art" is found in "start".
        // Keywords are trimmed, so " deploy " matches "Deploy done" unless case_sensitive is set.
        // Blank ones are skipped, as an empty text is contained in every message.
        for (const QJsonValue &keyword : config.value(QLatin1StringView("keywords")).toArray())
            if (!keyword.toString().trimmed().isEmpty() && text.contains(keyword.toString().trimmed(), cs)) return true;
        return false;
    }
    if (trigger == QLatin1StringView("mention")) {
        const QString botId = config.value(QLatin1StringView("bot_id")).toString();
        if (botId.isEmpty()) return false;
        // Compares ids from the message's mention details, so the bot's name merely typed in the
        // text does not count.
        for (const QJsonValue &mention : message.value(QLatin1StringView("mention_details")).toArray())
            if (mention.toObject().value(QLatin1StringView("user_id")).toString() == botId) return true;
        return false;
    }
    return true;
}

// Returns a target for each webhook that wants the message; the tests run from state and space
// through event type and channel to the trigger. Each target carries what a post needs, so the
// caller doesn't have to look into the webhook's record.
QList<DevOutgoingTarget> IntegrationStore::outgoingFor(const QJsonObject &message) const {
    const QString spaceId = message.value(QLatin1StringView("space_id")).toString();
    const QString conversationId = message.value(QLatin1StringView("conversation_id")).toString();
    QList<DevOutgoingTarget> targets;
    for (const QString &id : m_outgoingOrder) {
        const DevOutgoingWebhook &w = m_outgoing[id];
        if (!w.isActive || w.spaceId != spaceId) continue;
        // A webhook without event_types receives nothing, because a missing value reads as an
        // empty array. For channel_ids below it is the reverse: an empty list means every
        // conversation of the space.
        if (!w.settings.value(QLatin1StringView("event_types")).toArray().contains(QStringLiteral("MESSAGE_CREATED"))) continue;
        const QJsonArray channels = w.settings.value(QLatin1StringView("channel_ids")).toArray();
        if (!channels.isEmpty() && !channels.contains(conversationId)) continue;
        if (!triggerMet(w.settings, message)) continue;
        // A size of 0 tells the caller to add no context, so a stored context_size has no effect
        // until include_context is on.
        const int context = w.settings.value(QLatin1StringView("include_context")).toBool()
                                ? w.settings.value(QLatin1StringView("context_size")).toInt()
                                : 0;
        targets.append({w.id, w.settings.value(QLatin1StringView("url")).toString(), w.signingSecret, context});
    }
    return targets;
}

// The target for a test send, found by id alone. State, channels and trigger are not considered,
// so a disabled webhook can be tested too. Access is not checked here: the caller must have passed
// getOutgoing first.
std::optional<DevOutgoingTarget> IntegrationStore::outgoingTarget(const QString &webhookId) const {
    const auto it = m_outgoing.find(webhookId);
    if (it == m_outgoing.end()) return std::nullopt;
    return DevOutgoingTarget{it->id, it->settings.value(QLatin1StringView("url")).toString(), it->signingSecret};
}

// Called when the address has answered or failed, which may be after the webhook was deleted; then
// nothing is kept. The id and the time are set here, so the time is that of the answer, not of the
// sending. An error raises the run of failures, say from 2 to 3, and one success returns it to 0.
QList<SpacePush> IntegrationStore::recordOutgoing(const QString &webhookId, DevOutgoingDelivery delivery) {
    const auto it = m_outgoing.find(webhookId);
    if (it == m_outgoing.end()) return {};
    delivery.id = newId("dlv");
    delivery.createdAt = m_clock.now();
    it->consecutiveFailures = delivery.error.isEmpty() ? 0 : it->consecutiveFailures + 1;
    // The delivery is moved away here, so its error must be read before this line, as the failure
    // count does.
    it->deliveries.prepend(std::move(delivery));
    return toManagers(it->spaceId, QStringLiteral("integration.outgoing.updated"), {{"webhook", outgoingJson(*it)}});
}

} // namespace vintorra::devservice
