#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace vintorra {

// What a page that left the stack held in the script engine (the contexts of its views and rows,
// and what they hold in turn) is freed only by the engine's garbage collection, and that runs only
// while scripts allocate: at rest it never ran, so a large page's rows, hundreds of contexts, stayed
// for good after the page was gone. The page stack calls `pagesLeft()` whenever pages go; one
// collection follows once the stack has been still for `kSettle`, after the pages' own deferred
// deletions, so several pages closed together cost one.
class PageSweeper : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr Millis kSettle{1000};

    explicit PageSweeper(QObject *parent = nullptr);
    ~PageSweeper() override;

    Q_INVOKABLE void pagesLeft();

private:
    void sweep();

    std::unique_ptr<ClockTimer> m_settle;
};

} // namespace vintorra
