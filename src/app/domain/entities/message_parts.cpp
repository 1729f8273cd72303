/*
 * Turns the parts of a message (attachments, per-recipient delivery states, reactions and reaction
 * presets) into records and back into JSON. Reading starts from a record with its header defaults
 * and fills it key by key; writing uses the same keys and leaves out times and dimensions that
 * hold no value. Enum values travel as lower-case names, so the name functions here fix the wire
 * form too. A reaction summary reads and writes its users through ReactionUser. The built-in
 * reaction list is made on first use and shared by reference afterwards.
 */
#include "domain/entities/message_parts.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/file_utils.h"
#include "core/utils/json_reader.h"
#include "core/utils/visible_text.h"
#include "domain/entities/wire_time.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace vintorra {

using namespace vintorra::json;

namespace {

const QLatin1StringView kKeyStatus("status");

// A missing key reaches the parser as an undefined JSON value, so absent times need no check by
// the callers.
std::optional<QDateTime> readTime(const QJsonObject &json, const char *key) {
    return DateTimeParser::parseNullable(json.value(QLatin1StringView(key)));
}

// No value means no key: a null is not written in its place.
void putOptionalTime(QJsonObject &out, const char *key, const std::optional<QDateTime> &value) {
    if (value) out.insert(QLatin1StringView(key), wireTime(*value));
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QString messageStatusName(MessageStatus status) {
    switch (status) {
    case MessageStatus::pending: return QStringLiteral("pending");
    case MessageStatus::sent: return QStringLiteral("sent");
    case MessageStatus::delivered: return QStringLiteral("delivered");
    case MessageStatus::read: return QStringLiteral("read");
    case MessageStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers that check
    // enum switches can point out a new status without a name.
    return QStringLiteral("pending");
}

MessageStatus messageStatusFromString(const std::optional<QString> &text) {
    if (!text) return MessageStatus::pending;
    const QString lower = text->toLower();
    // Matching goes through messageStatusName, so reading and writing share one spelling: "READ"
    // is lowered to "read" and gives MessageStatus::read. A new status must be added to this list
    // as well, or its own name would read back as pending.
    for (MessageStatus s : {MessageStatus::pending, MessageStatus::sent, MessageStatus::delivered, MessageStatus::read,
                            MessageStatus::failed})
        if (lower == messageStatusName(s)) return s;
    return MessageStatus::pending;
}

QString fileAttachmentStatusName(FileAttachmentStatus status) {
    switch (status) {
    case FileAttachmentStatus::uploading: return QStringLiteral("uploading");
    case FileAttachmentStatus::failed: return QStringLiteral("failed");
    case FileAttachmentStatus::ready: break;
    }
    // Serves ready and also a value outside the enum.
    return QStringLiteral("ready");
}

FileAttachment FileAttachment::fromJson(const QJsonObject &json) {
    FileAttachment a;
    a.fileId = stringOr(json, QLatin1StringView("file_id"));
    // Shown and saved under this name: what it hides (a reversed extension) goes first.
    a.fileName = withoutInvisibleFormatting(stringOr(json, QLatin1StringView("file_name")));
    a.mimeType = stringOr(json, QLatin1StringView("mime_type"));
    a.fileSize = intTruncatedOr(json, QLatin1StringView("file_size"));
    a.fileType = stringOr(json, QLatin1StringView("file_type"), QStringLiteral("other"));
    // The match is case-sensitive, unlike messageStatusFromString: "Failed" matches neither
    // branch, and the record keeps its default, ready.
    const QString status = stringOr(json, kKeyStatus);
    if (status == QLatin1StringView("uploading")) a.status = FileAttachmentStatus::uploading;
    else if (status == QLatin1StringView("failed")) a.status = FileAttachmentStatus::failed;
    a.width = optIntTruncated(json, QLatin1StringView("width"));
    a.height = optIntTruncated(json, QLatin1StringView("height"));
    a.url = optString(json, QLatin1StringView("url"));
    return a;
}

QJsonObject FileAttachment::toJson() const {
    QJsonObject out{{"file_id", fileId},     {"file_name", fileName}, {"mime_type", mimeType},
                    {"file_size", fileSize}, {"file_type", fileType}, {"status", fileAttachmentStatusName(status)}};
    if (width) out.insert("width", *width);
    if (height) out.insert("height", *height);
    putOptional(out, "url", url);
    return out;
}

// The status is always replaced, but a dimension left out keeps its old value, so this cannot
// clear one. From an 800 by 600 record, passing only a width of 1024 gives 1024 by 600.
FileAttachment FileAttachment::copyWith(FileAttachmentStatus newStatus, std::optional<qint64> newWidth,
                                        std::optional<qint64> newHeight) const {
    FileAttachment a = *this;
    a.status = newStatus;
    if (newWidth) a.width = newWidth;
    if (newHeight) a.height = newHeight;
    return a;
}

QString FileAttachment::fileSizeFormatted() const { return FileUtils::formatFileSize(fileSize); }

QString FileAttachment::toString() const {
    return QStringLiteral("FileAttachment(id: %1, name: %2, status: %3)").arg(fileId, fileName, fileAttachmentStatusName(status));
}

// operator== looks at fileId alone, so it finds an uploading record and its ready successor equal;
// this comparison tells them apart. A field added to the struct has to be added here too, or a
// change to it goes unnoticed.
bool FileAttachment::sameAs(const FileAttachment &o) const {
    return fileId == o.fileId && fileName == o.fileName && mimeType == o.mimeType && fileSize == o.fileSize &&
           fileType == o.fileType && status == o.status && width == o.width && height == o.height && url == o.url;
}

DeliveryStatus DeliveryStatus::fromJson(const QJsonObject &json) {
    DeliveryStatus d;
    d.recipientId = stringOr(json, QLatin1StringView("recipient_id"));
    // An absent or unknown status becomes pending, whatever times the object carries: the status
    // is not derived from read_at or failed_at.
    d.status = messageStatusFromString(optString(json, kKeyStatus));
    d.sentAt = readTime(json, "sent_at");
    d.deliveredAt = readTime(json, "delivered_at");
    d.readAt = readTime(json, "read_at");
    d.failedAt = readTime(json, "failed_at");
    d.errorMessage = optString(json, QLatin1StringView("error_message"));
    return d;
}

QJsonObject DeliveryStatus::toJson() const {
    QJsonObject out{{"recipient_id", recipientId}, {"status", messageStatusName(status)}};
    putOptionalTime(out, "sent_at", sentAt);
    putOptionalTime(out, "delivered_at", deliveredAt);
    putOptionalTime(out, "read_at", readAt);
    putOptionalTime(out, "failed_at", failedAt);
    putOptional(out, "error_message", errorMessage);
    return out;
}

// Uses the prefixed form, such as "MessageStatus.read", where toJson writes the bare "read"; this
// text cannot be read back as a status.
QString DeliveryStatus::toString() const {
    return QStringLiteral("DeliveryStatus(recipient: %1, status: %2)").arg(recipientId, messageStatusText(status));
}

ReactionUser ReactionUser::fromJson(const QJsonObject &json) {
    ReactionUser u;
    u.userId = stringOr(json, QLatin1StringView("user_id"));
    u.username = stringOr(json, QLatin1StringView("username"));
    u.firstName = optString(json, QLatin1StringView("first_name"));
    u.lastName = optString(json, QLatin1StringView("last_name"));
    u.avatarUrl = optString(json, QLatin1StringView("avatar_url"));
    return u;
}

QJsonObject ReactionUser::toJson() const {
    QJsonObject out{{"user_id", userId}, {"username", username}};
    putOptional(out, "first_name", firstName);
    putOptional(out, "last_name", lastName);
    putOptional(out, "avatar_url", avatarUrl);
    return out;
}

// Joins the name parts that are present and not empty, so a lone last name gets no leading space:
// "Ana" and "Silva" give "Ana Silva", an empty first name with "Silva" gives "Silva". With neither
// part, the username is returned as it is, even if empty.
QString ReactionUser::displayName() const {
    QStringList parts;
    if (firstName && !firstName->isEmpty()) parts.append(*firstName);
    if (lastName && !lastName->isEmpty()) parts.append(*lastName);
    return parts.isEmpty() ? username : parts.join(QLatin1Char(' '));
}

QString ReactionUser::toString() const {
    return QStringLiteral("ReactionUser(userId: %1, username: %2)").arg(userId, username);
}

ReactionSummary ReactionSummary::fromJson(const QJsonObject &json) {
    ReactionSummary r;
    r.reactionKey = stringOr(json, QLatin1StringView("reaction_key"));
    r.reactionValue = stringOr(json, QLatin1StringView("reaction_value"));
    // The count is taken as sent and not checked against the length of the user list, so the two
    // may differ.
    r.count = intOr(json, QLatin1StringView("count"));
    r.reactedByMe = boolOr(json, QLatin1StringView("reacted_by_me"));
    for (const QJsonValue &user : arrayOr(json, QLatin1StringView("users"))) {
        // QJsonValue::toObject turns any other kind into an empty object, which would add a user
        // without data. Throwing instead makes the whole summary fail, and the users read so far
        // are dropped with it.
        if (!user.isObject()) throw JsonTypeError(QStringLiteral("users[]"), QStringLiteral("object"), kindName(user));
        r.users.append(ReactionUser::fromJson(user.toObject()));
    }
    return r;
}

QJsonObject ReactionSummary::toJson() const {
    QJsonArray list;
    for (const ReactionUser &u : users) list.append(u.toJson());
    return {{"reaction_key", reactionKey}, {"reaction_value", reactionValue}, {"count", count},
            {"reacted_by_me", reactedByMe}, {"users", list}};
}

QString ReactionSummary::toString() const {
    return QStringLiteral("ReactionSummary(key: %1, value: %2, count: %3, byMe: %4)")
        .arg(reactionKey, reactionValue, QString::number(count), boolText(reactedByMe));
}

// Hashes the same four fields operator== compares. The users must stay out: two summaries that
// differ only in them are equal, and equal values need equal hashes to work as QSet or QHash keys.
size_t qHash(const ReactionSummary &s, size_t seed) {
    return qHashMulti(seed, s.reactionKey, s.reactionValue, s.count, s.reactedByMe);
}

ReactionPreset ReactionPreset::fromJson(const QJsonObject &json) {
    ReactionPreset p;
    p.reactionKey = stringOr(json, QLatin1StringView("reaction_key"));
    p.reactionValue = stringOr(json, QLatin1StringView("reaction_value"));
    p.label = stringOr(json, QLatin1StringView("label"));
    p.isDefault = boolOr(json, QLatin1StringView("is_default"));
    // A preset that doesn't mention is_active counts as active; only an explicit false turns it
    // off.
    p.isActive = boolOr(json, QLatin1StringView("is_active"), true);
    return p;
}

QJsonObject ReactionPreset::toJson() const {
    return {{"reaction_key", reactionKey}, {"reaction_value", reactionValue}, {"label", label},
            {"is_default", isDefault},     {"is_active", isActive}};
}

QString ReactionPreset::toString() const {
    return QStringLiteral("ReactionPreset(key: %1, value: %2, default: %3)").arg(reactionKey, reactionValue, boolText(isDefault));
}

const QList<ReactionPreset> &defaultReactions() {
    // Initialised on the first call, which C++ makes thread-safe, and then kept for the rest of
    // the program, so callers may hold the returned reference.
    static const QList<ReactionPreset> set = [] {
        // The row order is the order callers get. QString::fromUtf8 below needs these narrow
        // literals encoded as UTF-8, so the compiler's execution character set must be UTF-8. The
        // heart takes two code points: U+FE0F asks for its emoji form.
        const std::pair<const char *, const char *> rows[] = {
            {"thumbs_up", "\U0001F44D"}, {"heart", "\u2764\uFE0F"}, {"joy", "\U0001F602"},  {"surprised", "\U0001F62E"},
            {"thinking", "\U0001F914"},  {"fire", "\U0001F525"},    {"party", "\U0001F389"}, {"eyes", "\U0001F440"},
        };
        QList<ReactionPreset> out;
        for (const auto &[key, value] : rows) {
            // The label stays empty and isActive keeps its default of true.
            ReactionPreset p;
            p.reactionKey = QString::fromUtf8(key);
            p.reactionValue = QString::fromUtf8(value);
            p.isDefault = true;
            out.append(p);
        }
        return out;
    }();
    return set;
}

} // namespace vintorra
