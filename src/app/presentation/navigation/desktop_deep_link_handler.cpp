/*
 * Turns invite links into a pending invite and an event on the bus. Links arrive through the
 * program's arguments or the method channel, and both ways end in handleRawUri, which parses,
 * stores and announces them.
 */
#include "presentation/navigation/desktop_deep_link_handler.h"

#include "core/events/event_bus.h"
#include "domain/events/space_events.h"
#include "platform/method_channel.h"

#include <QDebug>

namespace vintorra {

DesktopDeepLinkHandler::~DesktopDeepLinkHandler() {
    // The channel's handler refers to this object; it must not outlive it.
    if (m_initialized) MethodChannel(QString::fromLatin1(kChannelName)).setMethodCallHandler({});
}

QCoro::Task<> DesktopDeepLinkHandler::initialize(QStringList arguments) {
    if (m_initialized) co_return;
    // The destructor also reads this flag to decide whether there is a channel handler to remove.
    m_initialized = true;
    MethodChannel(QString::fromLatin1(kChannelName)).setMethodCallHandler([this](const MethodCall &call) {
        if (call.method != QLatin1String("onDeepLink")) {
            return MethodResult::error(QStringLiteral("not_implemented"),
                                       QStringLiteral("Unknown desktop deep link method: ") + call.method);
        }
        // Success means the call was received, not that the link was accepted: handleRawUri's
        // result is not passed back.
        if (call.arguments.typeId() == QMetaType::QString) handleRawUri(call.arguments.toString(), false);
        return MethodResult::success();
    });
    // Arguments that are not invite links are ignored. With two valid links both are announced,
    // and the second stays pending.
    for (const QString &argument : std::as_const(arguments)) handleRawUri(argument, true);
}

bool DesktopDeepLinkHandler::handleRawUri(const QString &text, bool isInitial) {
    auto link = DesktopDeepLinkParser::parseInvite(text);
    if (!link) {
        qDebug().noquote() << "DesktopDeepLinkHandler: ignoring unsupported URI";
        return false;
    }
    // Copied now because the link is moved from before the event is built.
    const QString token = link->token;
    // The token is a secret and is never printed.
    qDebug().noquote() << "DesktopDeepLinkHandler: invite link received (initial:"
                       << (isInitial ? "true)" : "false)");
    // Stored before the event is emitted, so a subscriber that reads pendingInvite finds this
    // link.
    m_pendingInvite = std::move(link);
    m_eventBus.emit(SpaceInviteDeepLinkReceivedEvent(token, isInitial));
    return true;
}

void DesktopDeepLinkHandler::clearPendingInvite(const QString &token) {
    // If link B has replaced link A, a late clear for A leaves B pending.
    if (m_pendingInvite && m_pendingInvite->token == token) m_pendingInvite.reset();
}

} // namespace vintorra
