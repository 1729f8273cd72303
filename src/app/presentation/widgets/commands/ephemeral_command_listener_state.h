#pragma once

#include "core/events/event_bus.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class SnackBarService;

// What the private answer to a command and a failed poll vote show: a titled notice.
struct EphemeralNotice {
    QString title;
    QString iconName;
    QString body;
    bool operator==(const EphemeralNotice &) const = default;
};

namespace ephemeralnotices {
// "Только вы видите это" over the answer, or over "Команда выполнена" when the answer is blank.
EphemeralNotice forCommandReply(const QString &content);
// "Опрос не обновлён" over the reason, or over "Не удалось обновить опрос" when it is blank.
EphemeralNotice forFailedVote(const QString &message);
} // namespace ephemeralnotices

// Shows the answers that only the sender sees (a command answered privately, a vote that failed) as
// notices of the window's snack bar, for 5 s each; a new one replaces the one shown at once. It
// listens while it lives (the messages panel holds one): answers of any conversation are shown.
class EphemeralCommandListenerState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

public:
    static constexpr Millis kNoticeTime{5000};

    explicit EphemeralCommandListenerState(QObject *parent = nullptr);
    ~EphemeralCommandListenerState() override;

    void classBegin() override {}
    // Takes the bus and the snack bar from the registry, unless a test bound them.
    void componentComplete() override;
    void bind(EventBus *bus, SnackBarService *snackBar);

private:
    void show(const EphemeralNotice &notice);

    QPointer<SnackBarService> m_snackBar;
    Subscription m_replies;
    Subscription m_failedVotes;
    bool m_bound = false;
};

} // namespace vintorra
