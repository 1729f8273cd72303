#pragma once

#include "core/utils/clock.h"
#include "presentation/widgets/calls/participant_tiles.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <qqmlintegration.h>

#include <memory>
#include <optional>

namespace vintorra {

// The full-screen page of a screen share: the first running share of the call when the page
// opened, kept as it was then (the page does not follow the call's later shares), and its controls,
// shown when the page opens and whenever the pointer moves, hidden 3 s after the last movement on
// the clock.
class ScreenShareFullscreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider CONSTANT)
    Q_PROPERTY(QVariant stream READ stream CONSTANT)
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)

public:
    static constexpr Millis kHideAfter{3000};

    // The registry's call holder and clock.
    explicit ScreenShareFullscreenModel(QObject *parent = nullptr);
    ScreenShareFullscreenModel(RtcProvider *provider, Clock *clock, QObject *parent = nullptr);
    ~ScreenShareFullscreenModel() override;

    RtcProvider *provider() const { return m_provider; }
    QVariant stream() const;
    QString caption() const;
    bool controlsVisible() const { return m_controlsVisible; }

    // The pointer over the page, at `at` in the page. Only a new place counts: the scene also
    // reports the pointer where it rests whenever the picture under it is redrawn.
    Q_INVOKABLE void pointerMoved(QPointF at);

Q_SIGNALS:
    void changed();

private:
    void startHideTimer();

    QPointer<RtcProvider> m_provider;
    Clock *m_clock = nullptr;
    std::optional<ScreenShareTileData> m_share;
    std::unique_ptr<ClockTimer> m_hideTimer;
    bool m_controlsVisible = true;
    std::optional<QPointF> m_lastPointer;
};

} // namespace vintorra
