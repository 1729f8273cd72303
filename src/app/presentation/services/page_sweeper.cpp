/*
 * Folds a burst of page closings into one garbage collection by restarting a single timer, created
 * on first need.
 */
#include "presentation/services/page_sweeper.h"

#include "core/di/service_locator.h"

#include <QQmlEngine>

namespace vintorra {

PageSweeper::PageSweeper(QObject *parent) : QObject(parent) {}

PageSweeper::~PageSweeper() = default;

void PageSweeper::pagesLeft() {
    if (!m_settle) {
        auto &locator = ServiceLocator::instance();
        // Without a registered clock nothing is scheduled; m_settle stays null, so the next call
        // tries again.
        if (!locator.isRegistered<Clock>()) return;
        m_settle = locator.get<Clock>().singleShotTimer(kSettle);
        connect(m_settle.get(), &ClockTimer::timeout, this, &PageSweeper::sweep);
    }
    m_settle->start();
}

void PageSweeper::sweep() {
    // An object that QML did not create has no engine, and the sweep then does nothing.
    if (QQmlEngine *engine = qmlEngine(this)) engine->collectGarbage();
}

} // namespace vintorra
