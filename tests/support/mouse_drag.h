#pragma once

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWindow>

namespace vintorra::testing {

// A left-button drag by the mouse as the window gets it from the system: a press, `steps` moves
// `msPerStep` apart on the events' own clock, a release. The clock starts well past any time stamp
// earlier events of the process carried (the pointer keeps the last one and measures speed against it).
inline void mouseDrag(QWindow *window, QPointF from, QPointF to, int steps, int msPerStep) {
    static ulong clockMs = 1'000'000'000;
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        event.setTimestamp(clockMs);
        QGuiApplication::sendEvent(window, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        clockMs += msPerStep;
        send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, Qt::LeftButton);
    }
    clockMs += msPerStep;
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    clockMs += 1000;
}

} // namespace vintorra::testing
