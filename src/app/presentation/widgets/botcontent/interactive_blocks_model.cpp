/*
 * Turns the interactive blocks in a message's metadata into list rows of buttons and selects, and
 * passes the reader's presses and choices to the provider. partOf packs the message into a map,
 * setContent unpacks and parses it, and refresh filters the parsed blocks for the current reader
 * into the rows that data hands out. The provider's changed signal runs refresh again, while
 * pending and cooling states are asked of the provider at each read instead of being stored. A
 * press or choice ends in dispatch, whose answer may open a form that the model owns.
 */
#include "presentation/widgets/botcontent/interactive_blocks_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

namespace vintorra {

namespace interactiveblocks {

std::optional<QVariant> partOf(const Message &message) {
    if (message.isDeleted) return std::nullopt;
    // Parsed only to decide whether there is anything to show; the text itself travels on and
    // setContent parses it again.
    if (!InteractiveMetadata::tryParse(message.botMetadataJson)) return std::nullopt;
    QVariantMap content{{QStringLiteral("messageId"), message.id},
                        {QStringLiteral("conversationId"), message.conversationId},
                        {QStringLiteral("metadata"), message.botMetadataJson.value_or(QString())}};
    // The key is left out when there is no space, and setContent tests for the key, so hasSpace is
    // then false.
    if (message.spaceId) content.insert(QStringLiteral("spaceId"), *message.spaceId);
    return QVariant(content);
}

bool addKind(BotContentKinds &kinds) {
    // Relative to the timeline's views in widgets/messages/.
    return kinds.add({QStringLiteral("interactive"), QUrl(QStringLiteral("../botcontent/InteractiveBlocksView.qml")), &partOf});
}

QList<InteractiveBlock> visibleBlocks(const QList<InteractiveBlock> &blocks, const std::optional<QString> &userId) {
    QList<InteractiveBlock> out;
    for (const InteractiveBlock &block : blocks) {
        InteractiveBlock kept{block.type, {}};
        // A missing userId is passed on as it is, so isVisibleTo decides what an unknown reader
        // may see.
        for (const InteractiveElement &element : block.elements)
            if (element.isVisibleTo(userId)) kept.elements.append(element);
        if (!kept.elements.isEmpty()) out.append(std::move(kept));
    }
    return out;
}

} // namespace interactiveblocks

namespace {

// Null when no provider is registered: rows are still laid out, but elementMap marks each control
// as not enabled and dispatch returns at once.
InteractiveProvider *interactiveOfRegistry() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<InteractiveProvider>() ? &locator.get<InteractiveProvider>() : nullptr;
}

// The constructor takes this function, not its result, so refresh asks for the reader anew each
// time. An empty id stands for no known reader.
QString readerOfRegistry() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<AuthProvider>() ? locator.get<AuthProvider>().userId() : QString();
}

QString styleName(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::primary: return QStringLiteral("primary");
    case ButtonStyle::danger: return QStringLiteral("danger");
    case ButtonStyle::defaultStyle: break;
    }
    return QStringLiteral("default");
}

} // namespace

InteractiveBlocksModel::InteractiveBlocksModel(QObject *parent)
    : InteractiveBlocksModel(interactiveOfRegistry(), &readerOfRegistry, parent) {}

InteractiveBlocksModel::InteractiveBlocksModel(InteractiveProvider *holder, std::function<QString()> currentUserId,
                                               QObject *parent)
    : QAbstractListModel(parent), m_holder(holder), m_currentUserId(std::move(currentUserId)) {
    if (m_holder) connect(m_holder, &InteractiveProvider::changed, this, &InteractiveBlocksModel::refresh);
}

void InteractiveBlocksModel::setContent(const QVariantMap &content) {
    // Setting equal content again changes nothing, so the selects keep their chosen values;
    // different content clears them below.
    if (content == m_content) return;
    m_content = content;
    // Starting from a blank message keeps the previous content's spaceId from lingering when the
    // new content has none.
    m_message = Message{};
    m_message.id = content.value(QStringLiteral("messageId")).toString();
    m_message.conversationId = content.value(QStringLiteral("conversationId")).toString();
    if (content.contains(QStringLiteral("spaceId"))) m_message.spaceId = content.value(QStringLiteral("spaceId")).toString();
    const std::optional<InteractiveMetadata> metadata =
        InteractiveMetadata::tryParse(content.value(QStringLiteral("metadata")).toString());
    m_blocks = metadata ? metadata->blocks : QList<InteractiveBlock>{};
    m_chosen.clear();
    Q_EMIT contentChanged();
    refresh();
}

// A stale message gets no rows. Going from 3 visible blocks to 2 resets the model, while 3 to 3
// only reports rows 0 to 2 as changed, even when their elements differ.
void InteractiveBlocksModel::refresh() {
    QList<InteractiveBlock> next;
    if (!stale()) {
        const QString reader = m_currentUserId ? m_currentUserId() : QString();
        next = interactiveblocks::visibleBlocks(m_blocks, reader.isEmpty() ? std::nullopt : std::optional<QString>(reader));
    }
    if (next.size() == m_shown.size()) {
        // The same rows: each is told, so a control's state changes in place.
        m_shown = std::move(next);
        if (!m_shown.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1));
    } else {
        // The row count changes here, so the assignment has to stand between the two reset calls
        // for attached views to stay in step.
        beginResetModel();
        m_shown = std::move(next);
        endResetModel();
    }
    // Sent even when the rows are the same, because the notes and the stale flag come from the
    // provider and may have changed alone.
    Q_EMIT stateChanged();
}

QVariantList InteractiveBlocksModel::notes() const {
    QVariantList out;
    if (!m_holder) return out;
    for (const InteractiveEphemeral &note : m_holder->ephemeralsFor(m_message.id))
        out.append(QVariantMap{{QStringLiteral("text"), note.text}, {QStringLiteral("isError"), note.isError}});
    return out;
}

// Builds one control's state for the view. A button returns early with its style and confirmation;
// a select goes on to its options, so each map has only the keys of its own kind.
QVariantMap InteractiveBlocksModel::elementMap(const InteractiveElement &element) const {
    const bool pending = m_holder && m_holder->isActionPending(m_message.id, element.actionId);
    const bool cooling = m_holder && m_holder->isActionCoolingDown(m_message.id, element.actionId);
    QVariantMap out{{QStringLiteral("actionId"), element.actionId},
                    {QStringLiteral("isButton"), element.isButton()},
                    {QStringLiteral("pending"), pending},
                    {QStringLiteral("coolingDown"), cooling},
                    {QStringLiteral("enabled"), m_holder && hasSpace() && !pending && !cooling}};
    if (element.isButton()) {
        out.insert(QStringLiteral("text"), element.text);
        out.insert(QStringLiteral("style"), styleName(element.style));
        out.insert(QStringLiteral("hasConfirm"), element.confirm.has_value());
        if (element.confirm) {
            out.insert(QStringLiteral("confirmTitle"), element.confirm->title);
            out.insert(QStringLiteral("confirmText"), element.confirm->text);
            out.insert(QStringLiteral("confirmLabel"), element.confirm->confirmLabel);
            out.insert(QStringLiteral("cancelLabel"), element.confirm->cancelLabel);
        }
        return out;
    }
    QStringList labels;
    QStringList values;
    int chosenIndex = -1;
    const QString chosen = m_chosen.value(element.actionId);
    for (qsizetype i = 0; i < element.options.size(); ++i) {
        labels.append(element.options.at(i).label);
        values.append(element.options.at(i).value);
        // Without the contains test, a select nobody has touched would compare an empty string and
        // could match an option with an empty value. When options repeat a value the last match
        // wins: "a", "b", "a" with "a" chosen gives 2.
        if (m_chosen.contains(element.actionId) && element.options.at(i).value == chosen) chosenIndex = int(i);
    }
    // An empty placeholder counts as a missing one, so the dereference is reached only when there
    // is a text.
    out.insert(QStringLiteral("placeholder"), element.placeholder.value_or(QString()).isEmpty()
                                                  ? QStringLiteral("Выберите")
                                                  : *element.placeholder);
    out.insert(QStringLiteral("labels"), labels);
    out.insert(QStringLiteral("values"), values);
    out.insert(QStringLiteral("chosenIndex"), chosenIndex);
    return out;
}

int InteractiveBlocksModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QVariant InteractiveBlocksModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_shown.size() || role != ElementsRole) return {};
    QVariantList elements;
    for (const InteractiveElement &element : m_shown.at(index.row()).elements) elements.append(elementMap(element));
    return elements;
}

QHash<int, QByteArray> InteractiveBlocksModel::roleNames() const { return {{ElementsRole, "elements"}}; }

// Searches the shown rows only, so a control hidden from the reader or belonging to a stale
// message is not found. The pointer leads into m_shown and is valid until refresh replaces that
// list.
const InteractiveElement *InteractiveBlocksModel::element(const QString &actionId) const {
    for (const InteractiveBlock &block : m_shown)
        for (const InteractiveElement &element : block.elements)
            if (element.actionId == actionId) return &element;
    return nullptr;
}

void InteractiveBlocksModel::press(const QString &actionId) {
    const InteractiveElement *found = element(actionId);
    if (!found || !found->isButton() || !hasSpace()) return;
    dispatch(*found, std::nullopt);
}

void InteractiveBlocksModel::choose(const QString &actionId, const QString &value) {
    const InteractiveElement *found = element(actionId);
    if (!found || found->isButton() || !hasSpace()) return;
    const bool named = std::any_of(found->options.cbegin(), found->options.cend(),
                                   [&](const SelectOption &option) { return option.value == value; });
    if (!named) return;
    m_chosen.insert(actionId, value);
    // Copied because refresh replaces m_shown, which would leave found dangling before dispatch
    // uses it.
    const InteractiveElement chosen = *found;
    refresh();
    dispatch(chosen, value);
}

void InteractiveBlocksModel::dispatch(const InteractiveElement &element, std::optional<QString> selectedValue) {
    if (!m_holder) return;
    // Asked again at the moment of the press, since the view may still show an earlier enabled
    // state.
    if (m_holder->isActionPending(m_message.id, element.actionId) ||
        m_holder->isActionCoolingDown(m_message.id, element.actionId))
        return;
    // The lambda captures nothing: its parameters are copied into the coroutine and outlive this
    // call, while captures would die with the lambda. The guarded pointers turn null if the model
    // or provider is destroyed during the wait.
    spawn([](QPointer<InteractiveBlocksModel> self, QPointer<InteractiveProvider> holder, InteractiveElement pressed,
             Message message, std::optional<QString> value) -> QCoro::Task<> {
        const std::optional<ModalOpenPayload> form = co_await holder->activateElement(std::move(pressed), std::move(message),
                                                                                      std::move(value));
        if (form && self) self->openForm(*form);
    }(this, m_holder, element, m_message, std::move(selectedValue)),
          "InteractiveBlocksModel.dispatch");
}

void InteractiveBlocksModel::openForm(const ModalOpenPayload &payload) {
    // A later form of the same message takes the place of one still open.
    if (m_form) m_form->deleteLater();
    m_form = new InteractiveModalForm(m_holder, m_message.id, payload, this);
    Q_EMIT formChanged();
}

void InteractiveBlocksModel::closeForm() {
    if (!m_form) return;
    // Deleted later: the call comes from the dialog that still reads the form.
    m_form->deleteLater();
    // Cleared before the signal so that listeners read null; a second call then returns at the top
    // without signalling.
    m_form = nullptr;
    Q_EMIT formChanged();
}

} // namespace vintorra
