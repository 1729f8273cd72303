/*
 * Reads the stored id and makes a new one only when none is there, then returns it with two fixed
 * strings.
 */
#include "data/services/desktop_push_token_service.h"

#include "domain/repositories/storage_repository.h"

#include <QDebug>
#include <QUuid>

namespace vintorra {

QCoro::Task<std::optional<PushTokenInfo>> DesktopPushTokenService::acquireToken() {
    const QString key = QStringLiteral("push_device_id");
    std::optional<QString> id = co_await m_storage.read(key);
    // An empty stored id counts as none and is replaced; the new id is written before it is
    // returned.
    if (!id || id->isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_await m_storage.write(key, *id);
        qDebug().noquote() << "DesktopPushTokenService: generated new device ID";
    }
    co_return PushTokenInfo{QStringLiteral("WINDOWS"), QStringLiteral("LINUX_WS"), *id};
}

} // namespace vintorra
