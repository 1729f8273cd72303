#pragma once

#include "qml_harness.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QQuickItem>
#include <QSize>

#include <memory>

namespace vintorra::testing {

namespace detail {
// Lends a test's clock and message list to the registry, which the views read as the running
// client's, for as long as it lives; the registry is empty again afterwards.
struct TimelineRegistryLoan {
    TimelineRegistryLoan(Clock &clock, MessagesProvider &messages) {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<MessagesProvider>(std::shared_ptr<MessagesProvider>(&messages, [](MessagesProvider *) {}));
    }
    ~TimelineRegistryLoan() { ServiceLocator::instance().reset(); }
    TimelineRegistryLoan(const TimelineRegistryLoan &) = delete;
    TimelineRegistryLoan &operator=(const TimelineRegistryLoan &) = delete;
};
} // namespace detail

// The offscreen harness over a test's message list, able to show the timeline as the messages panel
// does. The registry is filled before the harness starts and emptied after it went; a test adds
// what else its views need to the registry before it shows them.
class TimelineHarness : private detail::TimelineRegistryLoan, public QmlHarness {
public:
    TimelineHarness(Clock &clock, MessagesProvider &messages) : detail::TimelineRegistryLoan(clock, messages) {}

    // The timeline named "timeline" with its panel model, laid out; null (with the load's errors
    // in errors()) when it did not load.
    QQuickItem *showTimeline(QSize size = {900, 700}) {
        if (!loadInline("Rectangle { color: Theme.components.pageBackground\n"
                        "  MessagesPanelModel { id: panelModel }\n"
                        "  MessageTimeline { objectName: \"timeline\"; anchors.fill: parent; panel: panelModel } }",
                        size))
            return nullptr;
        settle();
        return find(QStringLiteral("timeline"));
    }
};

} // namespace vintorra::testing
