#pragma once

#include "core/config/api_config.h"
#include "domain/entities/space_invite_outcomes.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiLogger;
class Clock;

// One GET of "/api/space/invite/<token>" on the service's HTTP side, without credentials. Each
// call has its own network access and its own waits on the Clock: the connection time-out, then
// the request time-out for the response head and again for the body. The token never reaches a
// log whole.
class InvitePreviewRequest {
public:
    InvitePreviewRequest(const ApiConfig &config, const ApiLogger &logger, Clock &clock);

    // The preview, or a kind of ApiException (see the status table in docs/architecture.md).
    QCoro::Task<SpaceInvitePreview> fetch(QString token);

    // "<empty>"; up to eight characters: "***" (nothing of it); longer: first four, "...", last four.
    static QString redactInviteToken(const QString &token);
    // `value` with every occurrence of the trimmed token replaced by its redacted form.
    static QString redactText(const QString &value, const QString &token);
    // The token as one URI path component (all but letters, digits and - _ . ! ~ * ' ( ) encoded).
    static QByteArray encodeToken(const QString &token);

private:
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
    Clock &m_clock;
};

} // namespace vintorra
