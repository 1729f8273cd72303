#include "domain/use_cases/auth/wait_for_invitation_activation_use_case.h"

#include "core/events/event_bus.h"
#include "domain/events/space_events.h"
#include "core/logging/logger_interface.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace vintorra {

using namespace json;

namespace {
const QString kPrefix = QStringLiteral("WaitForInvitationActivationUseCase: ");
constexpr Millis kWaitLimit = 10s;

using Arrival = Completer<std::optional<QJsonObject>>;

// Resumes the waiting coroutine from the event loop, never from inside the signal or timer that
// decided: the wait's scope (and with it that timer and connection) ends as soon as it resumes.
void completeLater(const std::shared_ptr<Arrival> &arrival, QObject *scope, std::optional<QJsonObject> frame) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [arrival, guard = QPointer<QObject>(scope), frame = std::move(frame)] {
            if (guard) arrival->complete(frame);
        },
        Qt::QueuedConnection);
}

QString textForm(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double:
        return isInteger(value) ? QString::number(value.toInteger()) : QString::number(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    default: return QString::fromUtf8(QJsonDocument(value.isObject() ? QJsonDocument(value.toObject())
                                                                     : QJsonDocument(value.toArray()))
                                          .toJson(QJsonDocument::Compact));
    }
}
} // namespace

WaitForInvitationActivationUseCase::WaitForInvitationActivationUseCase(WebSocketClient &client, EventBus &bus,
                                                                       const LoggerInterface &logger, Clock &clock)
    : m_client(client), m_bus(bus), m_logger(logger), m_clock(clock) {}

QCoro::Task<Result<void>> WaitForInvitationActivationUseCase::execute() {
    m_logger.logDebug(kPrefix + "Starting to wait for invitation activation");
    auto arrived = std::make_shared<Arrival>();
    bool decided = false;
    // The subscription and the time limit live exactly as long as this wait.
    QObject scope;
    m_logger.logDebug(kPrefix + "Subscribing to WebSocket messageStream");
    QObject::connect(&m_client, &WebSocketClient::messageStream, &scope, [this, arrived, &decided, &scope](const QJsonObject &frame) {
        const QJsonValue type = frame.value(QLatin1StringView("type"));
        const QString typeText = type.isString() ? type.toString() : QStringLiteral("null");
        m_logger.logDebug(kPrefix + "Received WebSocket event: " + typeText);
        if (typeText == QStringLiteral("space.invitations_accepted") && !decided) {
            m_logger.logInfo(kPrefix + "Found space.invitations_accepted event!");
            decided = true;
            completeLater(arrived, &scope, frame);
        }
    });
    m_logger.logDebug(kPrefix + "Waiting for space.invitations_accepted notification (timeout: 10s)");
    m_clock.singleShot(kWaitLimit, &scope, [this, arrived, &decided, &scope] {
        if (decided) return;
        decided = true;
        m_logger.logDebug(kPrefix + "Timeout waiting for space.invitations_accepted notification");
        m_logger.logDebug(kPrefix + "Proceeding anyway");
        completeLater(arrived, &scope, std::nullopt);
    });

    const std::optional<QJsonObject> frame = co_await arrived->wait();
    QObject::disconnect(&m_client, nullptr, &scope, nullptr);
    try {
        if (frame) {
            if (const auto payload = optObject(*frame, QLatin1StringView("payload"))) {
                const qint64 count = intOr(*payload, QLatin1StringView("accepted_count"), 0);
                QStringList spaceIds;
                for (const QJsonValue &id : arrayOr(*payload, QLatin1StringView("space_ids"))) spaceIds << textForm(id);
                m_logger.logInfo(kPrefix + QStringLiteral("Received notification - Accepted count: %1, Space IDs: [%2]")
                                               .arg(count)
                                               .arg(spaceIds.join(QStringLiteral(", "))));
                m_bus.emit(InvitationsActivatedEvent(count, spaceIds));
            }
        }
    } catch (const std::exception &e) {
        co_return Result<void>::failure(
            UnknownApiException(QStringLiteral("Error waiting for invitation activation: ") + errorText(e)));
    }
    co_return Result<void>::success();
}

} // namespace vintorra
