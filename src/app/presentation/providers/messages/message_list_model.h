#pragma once

#include "domain/entities/message.h"
#include "presentation/utils/keyed_list_model.h"

#include <memory>

namespace vintorra {

// One row of an open message list: the immutable record and a revision that changes whenever the
// record is replaced (records are equal by id alone, so the revision tells the view a row changed).
struct MessageRow {
    std::shared_ptr<const Message> message;
    quint64 revision = 0;

    const QString &key() const { return message->id; }
    bool operator==(const MessageRow &other) const {
        return message == other.message || (message->id == other.message->id && revision == other.revision);
    }
};

// The rows of one message list, newest first (row 0), as a view binds to them: a message that
// arrives is one inserted row, a changed message one `dataChanged` naming its roles, an older page
// rows appended at the end. The list state (MessagesProvider) owns it and is its only writer; long
// histories page in through `fetchMore` (the provider's pager) and the newest end keeps a bounded
// window (`trimOldest`).
class MessageListModel final : public KeyedListModel<MessageRow> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ConversationIdRole,
        MsgIndexRole,
        AuthorIdRole,
        AuthorNameRole,
        AuthorAvatarUrlRole,
        TextRole,
        SentAtRole,
        EditedAtRole,
        StatusRole,          // the delivery mark: the summary over the recipients
        IsDeletedRole,
        IsSystemRole,
        IsLocalRole,
        ParentMessageIdRole,
        ThreadReplyCountRole,
        ThreadIdRole,
        ReactionsRole,       // list of {key, value, count, byMe}
        AttachmentsRole,     // list of {fileId, fileName, mimeType, fileSize, status}
        MemeCountRole,
        MemesRole,           // list of {identity, type, title, originalUrl, thumbnailUrl, width, height, mimeType}
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype count() const { return rows().size(); }
    const Message &at(qsizetype row) const { return *rows().at(row).message; }
    const Message *find(const QString &id) const;

    // The writer's operations (MessagesProvider).
    void resetTo(const QList<Message> &newestFirst);
    void insertNewest(const Message &message);
    // Messages newer than every row, newest first, as one insert at the top; their records move
    // into the rows.
    void insertNewest(QList<Message> &&newestFirst);
    // Below every row of a higher index, above the rest.
    void insertInOrder(const Message &message);
    void appendOlder(const QList<Message> &newestFirst);
    // Replaces the row of the same id; false when the id is not listed.
    bool replace(const Message &message);
    void replaceAt(qsizetype row, const Message &message);
    bool remove(const QString &id);
    // Orders the rows by msgIndex, highest first, moving rows (no reset).
    void sortByIndex();
    // Keeps the `limit` newest rows.
    void trimOldest(qsizetype limit) { trimTo(limit, Edge::Back); }

    using KeyedListModel::pageFailed;
    using KeyedListModel::setPager;
    void pageArrived() { KeyedListModel::addPage({}, Edge::Back); }

protected:
    QList<int> changedRoles(const MessageRow &before, const MessageRow &after) const override;

private:
    MessageRow rowFor(const Message &message) { return {std::make_shared<const Message>(message), ++m_revision}; }
    MessageRow rowFor(Message &&message) { return {std::make_shared<const Message>(std::move(message)), ++m_revision}; }
    quint64 m_revision = 0;
};

} // namespace vintorra
