#pragma once

#include "presentation/providers/messages/message_list_model.h"
#include "presentation/widgets/messages/message_rich_text.h"
#include "presentation/widgets/messages/timeline_rules.h"

#include <QCache>
#include <QColor>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vintorra {

class BotContentKinds;
class Clock;

// The rows of a message list as the timeline draws them: the list's own roles plus what each row
// shows because of its neighbours and the list (group, date separator, unread line, tint, actions)
// and one value per kind of content (header, reply preview, rendered text, attachments, bot
// content, reactions, thread strip, system text), each read by that kind's part of the row. A row
// changing, arriving or leaving also refreshes the neighbour-dependent roles of the newer row
// beside it; a change of the list's context refreshes only the roles that depend on it. Bodies are
// rendered once per text and mention names.
class TimelineModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::MessageListModel *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY contextChanged)
    Q_PROPERTY(QString currentUserId READ currentUserId WRITE setCurrentUserId NOTIFY contextChanged)
    Q_PROPERTY(bool canStartThread READ canStartThread WRITE setCanStartThread NOTIFY contextChanged)
    Q_PROPERTY(qint64 unreadBaselineIndex READ unreadBaselineIndex WRITE setUnreadBaselineIndex NOTIFY contextChanged)
    Q_PROPERTY(qint64 attentionCursorMsgIndex READ attentionCursorMsgIndex WRITE setAttentionCursorMsgIndex NOTIFY contextChanged)
    Q_PROPERTY(QString highlightedMessageId READ highlightedMessageId WRITE setHighlightedMessageId NOTIFY contextChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY textStyleChanged)
    Q_PROPERTY(QColor codeBackgroundColor READ codeBackgroundColor WRITE setCodeBackgroundColor NOTIFY textStyleChanged)
    Q_PROPERTY(QColor inlineCodeColor READ inlineCodeColor WRITE setInlineCodeColor NOTIFY textStyleChanged)
    Q_PROPERTY(double baseFontSize READ baseFontSize WRITE setBaseFontSize NOTIFY textStyleChanged)
    // Rows shown on their own, outside a list (a thread's root above its replies): never the user's
    // own, never grouped, no date separator, unread line, tint, thread summary or action.
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY contextChanged)

public:
    enum Role {
        GroupedRole = Qt::UserRole + 100,
        DateSeparatorRole,   // the separator's text above the row; empty without one
        UnreadBaselineRole,
        IsOwnRole,
        TintRole,            // "highlight", "attention", "mention" or ""
        MentionsMeRole,
        IsAttentionRole,
        ActionsRole,         // {retry, edit, reply, replyTap, remove, thread, toggleReaction, viewReactions, canStartThread, menu}
        // One record or value per kind of content, read by that kind's part of the row.
        HeaderRole,          // MessageHeaderContent: the avatar and the header line
        ReplyRole,           // ReplyPreviewContent
        SegmentsRole,        // the text: list of {kind: "inline"|"code"|"quote", html, code, language}, and
                             // {plain, fontSize} for an inline run a plain text view shows alike
        BodyCutRole,         // the text shows only its start until the user expands it
        AttachmentGroupsRole, // {images, videos, audio, files, count}: lists of attachment maps (attachmentMap)
        BotContentRole,      // list of BotContentPart, in the order of the known kinds; empty by default
        ReactionChipsRole,   // ReactionChipsContent
        ThreadStripRole,     // ThreadStripContent
        SystemTextRole,      // a system row's decoded text
        SystemTypeRole,  // the last: a change reaches the roles from GroupedRole to here
    };
    Q_ENUM(Role)

    explicit TimelineModel(QObject *parent = nullptr);

    MessageListModel *messages() const { return m_messages; }
    void setMessages(MessageListModel *messages);
    void setClock(const Clock *clock) { m_clock = clock; }
    // The kinds of bot content rows may show (the registry's when it holds them; none otherwise).
    void setBotContentKinds(const BotContentKinds *kinds);
    // How an accepted link is handed to the system (tests record it instead).
    void setLinkOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }

    QString conversationId() const { return m_context.conversationId; }
    void setConversationId(const QString &id);
    QString currentUserId() const { return m_context.currentUserId; }
    void setCurrentUserId(const QString &id);
    bool canStartThread() const { return m_context.canStartThread; }
    void setCanStartThread(bool can);
    qint64 unreadBaselineIndex() const { return m_context.unreadBaselineIndex; }
    void setUnreadBaselineIndex(qint64 index);
    qint64 attentionCursorMsgIndex() const { return m_context.attentionCursorMsgIndex; }
    void setAttentionCursorMsgIndex(qint64 index);
    QString highlightedMessageId() const { return m_context.highlightedMessageId; }
    void setHighlightedMessageId(const QString &id);
    void setUnreadThreadIds(const QSet<QString> &ids);
    // The names the list knows its authors by (the thread strip's last replier).
    void setAuthorNames(const QHash<QString, QString> &names);

    QColor linkColor() const { return m_colors.link; }
    void setLinkColor(const QColor &color);
    QColor codeBackgroundColor() const { return m_colors.codeBackground; }
    void setCodeBackgroundColor(const QColor &color);
    QColor inlineCodeColor() const { return m_colors.inlineCode; }
    void setInlineCodeColor(const QColor &color);
    double baseFontSize() const { return m_baseFontSize; }
    void setBaseFontSize(double size);
    bool standalone() const { return m_standalone; }
    void setStandalone(bool standalone);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // One attachment as its view reads it: the wire keys of the record plus "isGif", "linkedMeme"
    // (shown from its own address) and "sizeText".
    static QVariantMap attachmentMap(const FileAttachment &attachment);

    // The message of a row; null outside the list.
    const Message *messageAt(int row) const;
    // The rendered body of a text (cached): its start only while the text is long and not expanded.
    QVariantList segmentsFor(const Message &message) const;
    bool bodyCut(const Message &message) const;
    // "Показать полностью": the message's whole text from now on.
    Q_INVOKABLE void expandBody(const QString &messageId);
    // The text "copy" puts on the clipboard for a row.
    Q_INVOKABLE QString copyText(int row, const QString &selectedText) const;
    // What a tap on a body's anchor does: "mention:<index>" names a mention, an openable link is
    // opened by the system; anything else is ignored. True when something happened.
    Q_INVOKABLE bool activateLink(const QString &link) const;
    // The menu's entries for a row: list of {value, label, icon, shortcut, destructive, divider}.
    Q_INVOKABLE QVariantList menuEntries(int row, const QString &selectedText, bool withDownload,
                                         const QString &downloadLabel) const;

signals:
    void messagesChanged();
    void contextChanged();
    void textStyleChanged();
    void mentionActivated(int row, int mentionIndex);

private:
    void contextRolesChanged(const QList<int> &roles);
    // The own roles a change of the record's named fields reaches (all of them for an unnamed change).
    QList<int> derivedRoles(const QList<int> &changed) const;
    void refreshNeighbour(int row);
    timeline::RowActions actionsFor(const Message &message) const;

    QPointer<MessageListModel> m_messages;
    const Clock *m_clock = nullptr;
    const BotContentKinds *m_botContentKinds = nullptr;
    std::function<bool(const QUrl &)> m_openUrl;
    timeline::ListContext m_context;
    QHash<QString, QString> m_authorNames;
    MessageTextColors m_colors{QColor(0xEE, 0xEE, 0xEE), QColor(0xC7, 0x25, 0x4E), QColor(0x2B, 0xA9, 0xB3)};
    double m_baseFontSize = 14;
    bool m_standalone = false;
    mutable QCache<QString, QVariantList> m_bodies{2000};
    QSet<QString> m_expandedBodies;  // ids of messages shown whole although long
};

} // namespace vintorra
