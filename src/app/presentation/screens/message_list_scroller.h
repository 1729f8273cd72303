#pragma once

#include "core/utils/clock.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The message list on screen, as the main screen's scrolling drives it. The view's list adapter
// implements it and attaches itself while the list is shown (MainScreenScroll::attachList), so
// "attached" means "on screen". Item 0 is the newest message, at the bottom.
class MessageListScroller : public QObject {
    Q_OBJECT
public:
    enum class Curve { EaseInOut, EaseOut };

    using QObject::QObject;

    // Scrolls so the item sits at `alignment` of the viewport from its leading edge (0 … 1) over
    // `duration`; completes when the animation ends and fails when the scroll cannot be done.
    virtual QCoro::Task<> scrollTo(int index, double alignment, Curve curve, Millis duration) = 0;
    // Puts the item at the leading edge at once, without animation.
    virtual void jumpTo(int index) = 0;
};

} // namespace vintorra
