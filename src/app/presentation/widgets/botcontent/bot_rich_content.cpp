/*
 * Builds, from a message's bot metadata, the tree of `QVariantMap`s that the rich content view
 * draws, each tagged by "type". `addKind` registers `partOf`, which turns away messages that need
 * no part here and passes the rest to `contentOf`; that yields either an agent-run chip or,
 * through `richContent`, the cards, blocks, links and files in this fixed order. Fields of the
 * wrong JSON type mostly count as absent, and a piece without what it needs is skipped, so one bad
 * entry does not drop its neighbours.
 */
#include "presentation/widgets/botcontent/bot_rich_content.h"

#include "core/utils/json_reader.h"
#include "domain/entities/integration/interactive_metadata.h"
#include "domain/entities/integration/poll.h"
#include "presentation/utils/message_links.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QVariantList>

namespace vintorra::botcontent {

namespace {

const QLatin1StringView kMrkdwn{"mrkdwn"};

// A JSON string of at least one character; any other value counts as absent.
QString richText(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString convertedWhenMrkdwn(const QJsonObject &object) {
    const QString text = richText(object, QLatin1StringView("text"));
    // A missing or different type leaves the text as written, so its asterisks and underscores
    // stay untouched by the converter.
    return object.value(QLatin1StringView("type")) == QJsonValue(kMrkdwn) ? mrkdwnToCommonMark(text) : text;
}

// A picture named by a bot loads only over the web; any other address is no picture.
QString pictureUrl(const QJsonObject &object) {
    const QString url = richText(object, QLatin1StringView("image_url"));
    return messagelinks::isFetchableMediaUrl(url) ? url : QString();
}

QList<QJsonObject> objectsOf(const QJsonValue &list) {
    QList<QJsonObject> objects;
    // A value that is no array gives an empty list and items that are no objects are skipped, so
    // the callers can loop without checks of their own.
    if (!list.isArray()) return objects;
    for (const QJsonValue &item : list.toArray())
        if (item.isObject()) objects.append(item.toObject());
    return objects;
}

// The text of a header or section: a string as it is, or an object's "text", converted when the
// object's type is "mrkdwn".
QString blockText(const QJsonObject &block) {
    const QJsonValue text = block.value(QLatin1StringView("text"));
    if (text.isString()) return text.toString();
    if (text.isObject()) return convertedWhenMrkdwn(text.toObject());
    return {};
}

// Pretext, text, field values and footer go through the markup converter; the titles and the
// author name are passed on as they are. Missing pieces become empty strings or lists, so the card
// has the same keys whatever the attachment holds.
QVariantMap attachmentCard(const QJsonObject &a) {
    QVariantList shortFields;
    QVariantList longFields;
    for (const QJsonObject &field : objectsOf(a.value(QLatin1StringView("fields")))) {
        // Without a boolean "short" a field counts as long. Each field goes to one of the two
        // lists, which keep the original order.
        const bool isShort = field.value(QLatin1StringView("short")).toBool(false);
        const QVariantMap entry{{"title", richText(field, QLatin1StringView("title"))},
                                {"value", mrkdwnToCommonMark(richText(field, QLatin1StringView("value")))},
                                {"short", isShort}};
        (isShort ? shortFields : longFields).append(entry);
    }
    QString footer = richText(a, QLatin1StringView("footer"));
    // The time is added only to a footer that has text; a timestamp alone shows nothing.
    if (!footer.isEmpty()) footer = mrkdwnToCommonMark(footerWithTime(footer, a.value(QLatin1StringView("ts"))));
    // A colour of another JSON type is passed as nullopt, which `parseHexColor` answers with the
    // accent.
    const QJsonValue color = a.value(QLatin1StringView("color"));
    return {{"type", "attachment"},
            {"color", parseHexColor(color.isString() ? std::optional<QString>(color.toString()) : std::nullopt)},
            {"pretext", mrkdwnToCommonMark(richText(a, QLatin1StringView("pretext")))},
            {"authorName", richText(a, QLatin1StringView("author_name"))},
            {"title", richText(a, QLatin1StringView("title"))},
            {"titleLink", richText(a, QLatin1StringView("title_link"))},
            {"text", mrkdwnToCommonMark(richText(a, QLatin1StringView("text")))},
            {"shortFields", shortFields},
            {"longFields", longFields},
            {"footer", footer}};
}

// Turns one block into one map, by its type. A header without text, an image without a usable
// address, and a context or actions block with no usable element give nullopt, as do unknown
// types, and `richContent` leaves them out.
std::optional<QVariantMap> blockView(const QJsonObject &block) {
    const QString type = richText(block, QLatin1StringView("type"));
    if (type == QLatin1StringView("header")) {
        const QString text = blockText(block);
        if (text.isEmpty()) return std::nullopt;
        return QVariantMap{{"type", "header"}, {"text", text}};
    }
    if (type == QLatin1StringView("section")) {
        QVariantList fields;
        for (const QJsonObject &field : objectsOf(block.value(QLatin1StringView("fields"))))
            fields.append(convertedWhenMrkdwn(field));
        QString image;
        const QJsonValue accessory = block.value(QLatin1StringView("accessory"));
        if (accessory.isObject() && accessory.toObject().value(QLatin1StringView("type")) == QJsonValue(QStringLiteral("image")))
            image = pictureUrl(accessory.toObject());
        return QVariantMap{{"type", "section"}, {"text", blockText(block)}, {"image", image}, {"fields", fields}};
    }
    if (type == QLatin1StringView("divider")) return QVariantMap{{"type", "divider"}};
    if (type == QLatin1StringView("context")) {
        QVariantList elements;
        for (const QJsonObject &element : objectsOf(block.value(QLatin1StringView("elements")))) {
            // An image whose address is refused is skipped and does not fall through to the text
            // branch.
            if (element.value(QLatin1StringView("type")) == QJsonValue(QStringLiteral("image"))) {
                if (const QString url = pictureUrl(element); !url.isEmpty()) elements.append(QVariantMap{{"image", url}});
            } else if (element.value(QLatin1StringView("text")).isString()) {
                elements.append(QVariantMap{{"text", convertedWhenMrkdwn(element)}});
            }
        }
        if (elements.isEmpty()) return std::nullopt;
        return QVariantMap{{"type", "context"}, {"elements", elements}};
    }
    if (type == QLatin1StringView("image")) {
        const QString url = pictureUrl(block);
        if (url.isEmpty()) return std::nullopt;
        const QJsonValue title = block.value(QLatin1StringView("title"));
        return QVariantMap{{"type", "image"},
                           {"url", url},
                           {"title", title.isObject() ? richText(title.toObject(), QLatin1StringView("text")) : QString()},
                           {"alt", richText(block, QLatin1StringView("alt_text"))}};
    }
    if (type == QLatin1StringView("actions")) {
        QVariantList buttons;
        for (const QJsonObject &element : objectsOf(block.value(QLatin1StringView("elements")))) {
            if (element.value(QLatin1StringView("type")) != QJsonValue(QStringLiteral("button"))) continue;
            const QString url = richText(element, QLatin1StringView("url"));
            if (url.isEmpty()) continue;  // a button without an address belongs to the interactive view
            const QJsonValue text = element.value(QLatin1StringView("text"));
            QString label = text.isObject() ? richText(text.toObject(), QLatin1StringView("text")) : QString();
            // The default label is for a missing or non-string text; an empty string stays as it
            // is.
            if (!text.isObject() || !text.toObject().value(QLatin1StringView("text")).isString()) label = QStringLiteral("Кнопка");
            buttons.append(QVariantMap{{"label", label}, {"url", url}});
        }
        if (buttons.isEmpty()) return std::nullopt;
        return QVariantMap{{"type", "actions"}, {"buttons", buttons}};
    }
    return std::nullopt;
}

// "buttons" and "files" come from the top level, else from the nested "message" object.
QJsonValue topOrMessage(const QJsonObject &metadata, QLatin1StringView key) {
    // Presence decides, not content: a top-level key holding null or an empty list still hides the
    // one in "message".
    if (metadata.contains(key)) return metadata.value(key);
    const QJsonValue message = metadata.value(QLatin1StringView("message"));
    return message.isObject() ? message.toObject().value(key) : QJsonValue();
}

std::optional<QVariantMap> linkButtons(const QJsonObject &metadata) {
    QVariantList buttons;
    for (const QJsonObject &item : objectsOf(topOrMessage(metadata, QLatin1StringView("buttons")))) {
        const QString url = richText(item, QLatin1StringView("url"));
        if (url.isEmpty()) continue;
        // The label falls back from "text" to "label" to a fixed word, an empty string counting as
        // missing at each step.
        QString label = richText(item, QLatin1StringView("text"));
        if (label.isEmpty()) label = richText(item, QLatin1StringView("label"));
        if (label.isEmpty()) label = QStringLiteral("Ссылка");
        buttons.append(QVariantMap{{"label", label}, {"url", url}});
    }
    if (buttons.isEmpty()) return std::nullopt;
    return QVariantMap{{"type", "links"}, {"buttons", buttons}};
}

std::optional<QVariantMap> fileList(const QJsonObject &metadata) {
    QVariantList files;
    for (const QJsonObject &item : objectsOf(topOrMessage(metadata, QLatin1StringView("files")))) {
        const QString url = richText(item, QLatin1StringView("url"));
        if (url.isEmpty()) continue;
        QString name = richText(item, QLatin1StringView("name"));
        if (name.isEmpty()) name = QStringLiteral("Файл");
        // A size that is no integer gives an empty text, and the file is still listed.
        const QJsonValue size = item.value(QLatin1StringView("size"));
        files.append(QVariantMap{{"name", name}, {"url", url},
                                 {"size", json::isInteger(size) ? formatFileSize(size.toInteger()) : QString()}});
    }
    if (files.isEmpty()) return std::nullopt;
    return QVariantMap{{"type", "files"}, {"files", files}};
}

} // namespace

// The replacements run one after another on the same string, so their order matters. Bold must
// precede italic: "*a*" becomes "**a**" and then "_b_" becomes "*b*"; in the other order that
// "*b*" would be caught by the bold pattern and end up as "**b**".
QString mrkdwnToCommonMark(const QString &text) {
    static const QRegularExpression labelled(QStringLiteral(R"(<([^|>\s]+)\|([^>]+)>)"));
    static const QRegularExpression bare(QStringLiteral(R"(<(https?://[^>]+)>)"));
    // The lookarounds skip a doubled mark, so text already holding "**a**" is not doubled again,
    // and no mark pairs up across a line break.
    static const QRegularExpression bold(QStringLiteral(R"((?<!\*)\*([^*\n]+)\*(?!\*))"));
    static const QRegularExpression italic(QStringLiteral(R"((?<!_)_([^_\n]+)_(?!_))"));
    static const QRegularExpression strike(QStringLiteral(R"((?<!~)~([^~\n]+)~(?!~))"));
    QString out = text;
    out.replace(labelled, QStringLiteral("[\\2](\\1)"));
    out.replace(bare, QStringLiteral("\\1"));
    out.replace(bold, QStringLiteral("**\\1**"));
    out.replace(italic, QStringLiteral("*\\1*"));
    out.replace(strike, QStringLiteral("~~\\1~~"));
    // Entities are decoded after the link patterns, so an escaped angle bracket in the text is not
    // taken for the start of a link.
    out.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    out.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    out.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    return out;
}

QColor parseHexColor(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return QColor::fromRgba(kAccent);
    if (*text == QLatin1StringView("good")) return QColor::fromRgba(0xFF2EB67D);
    if (*text == QLatin1StringView("warning")) return QColor::fromRgba(0xFFECB22E);
    if (*text == QLatin1StringView("danger")) return QColor::fromRgba(0xFFE01E5A);
    QString digits = *text;
    // Drops the first "#" found; a second one fails the pattern below and gives the accent.
    if (const qsizetype hash = digits.indexOf(QLatin1Char('#')); hash >= 0) digits.remove(hash, 1);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (!hex.match(digits).hasMatch()) return QColor::fromRgba(kAccent);
    bool ok = false;
    // Prefixing FF makes six digits opaque: "2EB67D" becomes FF2EB67D. Eight digits such as
    // "802EB67D" become FF802EB67D, and the mask below cuts the extra FF off, leaving alpha 80.
    // From fifteen digits on the number exceeds 64 bits, `ok` is false and the accent is used.
    const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    if (!ok) return QColor::fromRgba(kAccent);
    // Bits 24-31, 16-23, 8-15 and 0-7: six digits are opaque, eight carry their own alpha, and the
    // short forms are not expanded.
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFULL));
}

// 1023 gives "1023B", 1536 gives "1.5KB" and 1572864 gives "1.5MB". Megabytes are the largest
// unit, so 5368709120 reads "5120.0MB".
QString formatFileSize(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1B").arg(bytes);
    if (bytes < 1048576) return QStringLiteral("%1KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1MB").arg(double(bytes) / 1048576.0, 0, 'f', 1);
}

// The same test as in `pictureUrl`, so links and pictures accept the same addresses.
bool isOpenableLink(const QString &address) { return messagelinks::isFetchableMediaUrl(address); }

// An integer is read as seconds since the epoch and a string as an ISO date and time; both are
// shown in local time, so "Build" may become "Build | 14:03". Other types and unreadable strings
// leave the footer unchanged.
QString footerWithTime(const QString &footer, const QJsonValue &ts) {
    QDateTime at;
    if (json::isInteger(ts)) {
        at = QDateTime::fromSecsSinceEpoch(ts.toInteger(), Qt::UTC);
    } else if (ts.isString()) {
        at = QDateTime::fromString(ts.toString(), Qt::ISODateWithMs);
        // A fraction of a second is no whole time this footer can name.
        if (ts.toString().contains(QLatin1Char('.'))) at = QDateTime();
    }
    if (!at.isValid()) return footer;
    return footer + QStringLiteral(" | ") + at.toLocalTime().toString(QStringLiteral("HH:mm"));
}

std::optional<QVariantMap> agentRunChip(const AgentRunMetadata &run) {
    const QString status = run.status.value_or(QString());
    // Checked before the error code, so a completed run gets no chip even when it carries one.
    if (status == QLatin1StringView("completed")) return std::nullopt;
    QString look = QStringLiteral("neutral");
    // An error code outweighs the statuses below: "cancelled" with a code looks like "error". A
    // status that no branch names, or none at all, stays "neutral".
    if (status == QLatin1StringView("failed") || !run.errorCode.isEmpty()) look = QStringLiteral("error");
    else if (status == QLatin1StringView("cancelled")) look = QStringLiteral("cancelled");
    else if (status == QLatin1StringView("expired")) look = QStringLiteral("expired");
    else if (status == QLatin1StringView("waiting_user")) look = QStringLiteral("waitingUser");
    else if (status == QLatin1StringView("gathering_context") || status == QLatin1StringView("using_tool") ||
             status == QLatin1StringView("waiting_tool") || status == QLatin1StringView("finalizing"))
        look = QStringLiteral("working");
    const QString line = run.statusText.isEmpty() ? QStringLiteral("Агент обновляет статус") : run.statusText;
    // The key joins status, status text and end state, so it changes when one of them does; a
    // finished "failed" run without a text gives "failed::true".
    return QVariantMap{{"type", "agentRun"},
                       {"look", look},
                       {"line", line},
                       {"active", !run.isTerminal},
                       {"accessibleName", QStringLiteral("Статус агента: ") + line},
                       {"key", status + QLatin1Char(':') + run.statusText + QLatin1Char(':') +
                                   (run.isTerminal ? QStringLiteral("true") : QStringLiteral("false"))}};
}

std::optional<QVariantMap> richContent(const QJsonObject &metadata) {
    // `toArray` gives an empty array for a missing or wrong value, so version-one metadata without
    // blocks still shows its attachments, links and files.
    if (botmetadata::isVersionOne(metadata.value(QLatin1StringView("version"))) &&
        !metadata.value(QLatin1StringView("blocks")).toArray().isEmpty())
        return std::nullopt;  // interactive content, shown by its own view
    QVariantList children;
    for (const QJsonObject &attachment : objectsOf(metadata.value(QLatin1StringView("attachments"))))
        children.append(attachmentCard(attachment));
    for (const QJsonObject &block : objectsOf(metadata.value(QLatin1StringView("blocks"))))
        if (std::optional<QVariantMap> view = blockView(block)) children.append(*view);
    if (std::optional<QVariantMap> links = linkButtons(metadata)) children.append(*links);
    if (std::optional<QVariantMap> files = fileList(metadata)) children.append(*files);
    if (children.isEmpty()) return std::nullopt;
    return QVariantMap{{"type", "rich"}, {"children", children}};
}

std::optional<QVariantMap> contentOf(const std::optional<QString> &metadataText,
                                     const std::optional<AgentRunMetadata> &agentRun) {
    // A parsed run wins over the raw text. Metadata of the agent-run kind that comes without a
    // parsed run shows nothing, instead of being read as cards.
    if (agentRun) return agentRunChip(*agentRun);
    if (!metadataText || metadataText->isEmpty() || AgentRunMetadata::hasAgentRunKind(metadataText)) return std::nullopt;
    const std::optional<QJsonObject> metadata = json::parseObject(metadataText->toUtf8());
    return metadata ? richContent(*metadata) : std::nullopt;
}

std::optional<QVariant> partOf(const Message &message) {
    if (!message.botMetadataJson) return std::nullopt;
    // A finished run whose status text equals the message text would only repeat it, so the chip
    // is left out.
    if (const std::optional<AgentRunMetadata> &run = message.agentRun;
        run && run->isTerminal && run->statusText == message.text)
        return std::nullopt;
    // A poll is the poll view's; it takes the message's id when it has none of its own, so it is
    // asked with the message's ids, as the poll view finds it.
    if (!message.agentRun && Poll::fromMetadata(message.botMetadataJson, message.id, message.conversationId))
        return std::nullopt;
    std::optional<QVariantMap> content = contentOf(message.botMetadataJson, message.agentRun);
    return content ? std::optional<QVariant>(*content) : std::nullopt;
}

bool addKind(BotContentKinds &kinds) {
    // Relative to the timeline's views in widgets/messages/.
    return kinds.add({QStringLiteral("botRich"), QUrl(QStringLiteral("../botcontent/BotRichContentView.qml")), &partOf});
}

} // namespace vintorra::botcontent
