#pragma once

#include "presentation/widgets/conversations/access_picker_controller.h"

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;

// The members-and-tags step of a private chat or voice channel: the signed-in user is picked from
// the start (not removable), "Создать" needs one more person or a tag, and the page closes with true
// only when its own creation succeeded.
class AddMembersController : public vintorra::AccessPickerController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)

public:
    struct Dependencies {
        AccessPickerController::Dependencies pickers;
        ConversationsProvider *conversations = nullptr;
        std::function<std::optional<QString>()> currentUserId;
    };

    explicit AddMembersController(QObject *parent = nullptr);
    AddMembersController(Dependencies dependencies, QObject *parent = nullptr);

    Q_INVOKABLE void start(const QString &name, const QString &spaceId, bool voice);
    bool hasSelection() const override { return selection().hasSelectionBesidesMe(); }
    // Busy here or a creation running elsewhere: "Создать" shows its spinner and takes no press.
    bool creating() const;
    // "Создать".
    Q_INVOKABLE void create();
    QCoro::Task<> handleCreate();

Q_SIGNALS:
    void creatingChanged();

private:
    ConversationsProvider &m_conversations;
    std::function<std::optional<QString>()> m_currentUserId;
};

} // namespace vintorra
