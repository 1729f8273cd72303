#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/rtc_call_state.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class Navigator;
class RtcProvider;
class SnackBarService;

// When the call page of a direct call opens over the main screen and when it closes again: a
// ringing call that is answered (in or out) opens it, the call strip's "Открыть звонок" opens it
// while the call connects or runs, and a call that ends without an error closes it. Voice channels
// have their own page and never open this one. The page is closed by its id, so this closer and
// the page's own closing remove it once between them, and never the page beneath it. A call that
// fails before its page opens (the service refused the room) has nowhere to show its error, so it
// is told as a notice.
class CallRouting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isCallPageOpen READ isCallPageOpen NOTIFY callPageChanged)

public:
    static constexpr const char *kCallPage = "RtcCallScreen";

    explicit CallRouting(QObject *parent = nullptr);
    CallRouting(RtcProvider *provider, Navigator *navigator, EventBus *bus, SnackBarService *notices,
                QObject *parent = nullptr);

    bool isCallPageOpen() const;
    // Opens the call page unless it is open already.
    void openCallScreen();

Q_SIGNALS:
    void callPageChanged();

private:
    void onCallChanged();

    QPointer<RtcProvider> m_provider;
    QPointer<Navigator> m_navigator;
    QPointer<SnackBarService> m_notices;
    std::optional<RtcCallStatus> m_previous;
    int m_pageId = 0;
    Subscription m_openRequests;
};

} // namespace vintorra
