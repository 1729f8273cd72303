#pragma once

#include "domain/entities/slash_command.h"
#include "presentation/widgets/composer/message_input_slash_controller.h"
#include "presentation/widgets/composer/slash_command_picker_model.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace vintorra {

class IntegrationBotsProvider;
class RichTextEditingController;

// The composer's slash-command pop-up: its state (open, query, highlighted row), the rows it shows
// and the asking for the conversation's commands through the bots holder. Every change that the
// pop-up shows is told by `changed`; the composer decides what a picked command does.
class ComposerSlashCommands : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void bind(IntegrationBotsProvider *bots);

    const MessageInputSlashController &state() const { return m_state; }
    SlashCommandPickerModel *picker() { return &m_picker; }
    bool isOpen() const { return m_state.isOpen(); }
    // The loaded commands filtered by the query, one per trigger.
    QList<SlashCommand> commands() const;
    // The command a pick of row `index` takes (clamped to the list); none while closed or empty.
    std::optional<SlashCommand> commandAt(int index) const;

    // Asks for the conversation's commands; without `force` only once per conversation. Asking once
    // arms the composer: from then on, entering a conversation asks at once.
    void prefetch(bool force, const QString &spaceId, const QString &conversationId);
    bool isArmed() const { return m_armed; }
    // Another conversation (or none): the pop-up closes, shows that conversation's commands only and
    // asks for them on its own.
    void restart(const QString &conversationId);

    void open();
    void close();
    void highlight(int index);
    void moveSelection(int step);
    // The field becomes the command's trigger and a space; the pop-up closes.
    void select(RichTextEditingController &controller, const SlashCommand &command);
    // Detection after a change of the text (see MessageInputSlashController).
    void followText(bool mentionActive, bool editing, const std::function<void()> &prefetch, const TextValue &value);

Q_SIGNALS:
    void changed();

private:
    void sync();

    MessageInputSlashController m_state;
    SlashCommandPickerModel m_picker;
    QPointer<IntegrationBotsProvider> m_bots;
    QMetaObject::Connection m_botsConnection;
    bool m_armed = false;
    QString m_conversationId;  // whose commands the pop-up lists
};

} // namespace vintorra
