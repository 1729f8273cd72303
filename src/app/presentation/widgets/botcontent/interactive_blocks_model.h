#pragma once

#include "domain/entities/integration/interactive_metadata.h"
#include "domain/entities/message.h"
#include "presentation/providers/interactive_provider.h"
#include "presentation/widgets/botcontent/interactive_modal_form.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

namespace vintorra {

class BotContentKinds;

namespace interactiveblocks {

// A message's buttons and selects as the bot content place hands them: none for a deleted message
// and for metadata without interactive blocks. The content names the message (id, conversation,
// space) and carries the metadata text.
std::optional<QVariant> partOf(const Message &message);
bool addKind(BotContentKinds &kinds);

// The blocks a reader sees: each keeps the elements visible to the reader, in order; a block left
// with none is dropped.
QList<InteractiveBlock> visibleBlocks(const QList<InteractiveBlock> &blocks, const std::optional<QString> &userId);

} // namespace interactiveblocks

// What the interactive blocks under a bot message show: one row per visible block, each with its
// controls and their state (in flight, resting, enabled), and the message's notes below. Everything
// but the chosen select values comes from the interactive holder, so the rows follow it.
class InteractiveBlocksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap content READ content WRITE setContent NOTIFY contentChanged)
    // Controls take presses only when the message belongs to a space.
    Q_PROPERTY(bool hasSpace READ hasSpace NOTIFY contentChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY stateChanged)
    // The notes, oldest first: maps of "text" and "isError".
    Q_PROPERTY(QVariantList notes READ notes NOTIFY stateChanged)
    // Nothing to show at all: the view takes no space.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // The form the bot asked for after a press, while it is open; null otherwise.
    Q_PROPERTY(vintorra::InteractiveModalForm *form READ form NOTIFY formChanged)

public:
    enum Role { ElementsRole = Qt::UserRole + 1 };

    explicit InteractiveBlocksModel(QObject *parent = nullptr);
    InteractiveBlocksModel(InteractiveProvider *holder, std::function<QString()> currentUserId, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap content() const { return m_content; }
    void setContent(const QVariantMap &content);
    bool hasSpace() const { return m_message.spaceId && !m_message.spaceId->isEmpty(); }
    bool stale() const { return m_holder && m_holder->isMessageStale(m_message.id); }
    QVariantList notes() const;
    bool empty() const { return m_shown.isEmpty() && notes().isEmpty() && hasSpace(); }

    // A press of a button (after its confirmation, when it has one).
    Q_INVOKABLE void press(const QString &actionId);
    // A choice in a select; a value that names none of the select's options is not sent.
    Q_INVOKABLE void choose(const QString &actionId, const QString &value);
    InteractiveModalForm *form() const { return m_form; }
    // The dialog went away (closed, cancelled or done): the form and what was entered are dropped.
    Q_INVOKABLE void closeForm();

Q_SIGNALS:
    void contentChanged();
    void stateChanged();
    void formChanged();

private:
    void refresh();
    const InteractiveElement *element(const QString &actionId) const;
    void dispatch(const InteractiveElement &element, std::optional<QString> selectedValue);
    void openForm(const ModalOpenPayload &payload);
    QVariantMap elementMap(const InteractiveElement &element) const;

    QPointer<InteractiveProvider> m_holder;
    std::function<QString()> m_currentUserId;
    QVariantMap m_content;
    Message m_message;
    QList<InteractiveBlock> m_blocks;  // as the metadata has them
    QList<InteractiveBlock> m_shown;   // what the reader sees now
    QHash<QString, QString> m_chosen;  // a select's last chosen value, by action id
    QPointer<InteractiveModalForm> m_form;
};

} // namespace vintorra
