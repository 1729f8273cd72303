#pragma once

#include "presentation/widgets/conversations/access_picker_controller.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

class ManageConversationAccessUseCase;

// The access screen of a private conversation: grants the picked people, then the picked tags, one
// request at a time. Refusals are gathered into one banner ("Не удалось добавить: …"), shown for 2 s
// before the page closes with true (the edit page reloads either way). The page stays busy through
// that pause: a press while the failures show would send every grant again.
class ManageAccessController : public vintorra::AccessPickerController {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr Millis kFailurePause = 2s;

    struct Dependencies {
        AccessPickerController::Dependencies pickers;
        ManageConversationAccessUseCase *access = nullptr;
    };

    // For QML: everything comes from the registry.
    explicit ManageAccessController(QObject *parent = nullptr);
    ManageAccessController(Dependencies dependencies, QObject *parent = nullptr);

    // The conversation and the people already in it (left out of the member picker).
    Q_INVOKABLE void start(const QString &conversationId, const QString &spaceId, const QString &name, bool voice,
                           const QStringList &memberIds);
    // "Добавить".
    Q_INVOKABLE void confirm();
    QCoro::Task<> grantSelected();

private:
    ManageConversationAccessUseCase &m_access;
    QString m_conversationId;
};

} // namespace vintorra
