#pragma once

#include "qml_harness.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "presentation/providers/messages/messages_provider.h"
#include "support/async_helpers.h"
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"

#include <QDir>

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

    // The laid-out row of a message in the shown timeline (rows are newest first); null when the
    // list has none for it.
    QQuickItem *rowOf(const QString &messageId) const {
        QQuickItem *list = find(QStringLiteral("timelineList"));
        const int count = list ? list->property("count").toInt() : 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            if (row && row->property("messageId").toString() == messageId) return row;
        }
        return nullptr;
    }

    // Pictures of the shown views in the light and the dark theme ("<name>-light.png", "-dark.png")
    // when VINTORRA_SCREENSHOTS names a folder; the light theme again afterwards.
    void shootBothThemes(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        auto &theme = getIt<AppTheme>();
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            theme.setThemeMode(mode);
            theme.settle();
            for (int i = 0; i < 3; ++i) {
                pumpEvents();
                settle();
            }
            saveScreenshot(QDir(folder).filePath(name + (mode == ThemeMode::Dark ? "-dark.png" : "-light.png")));
        }
        theme.setThemeMode(ThemeMode::Light);
        theme.settle();
        settle();
    }

    // Every item under `item` (itself included) with the object name, in breadth-first order.
    static QList<QQuickItem *> descendantsNamed(QQuickItem *item, const QString &name) {
        QList<QQuickItem *> found;
        QList<QQuickItem *> items{item};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() == name) found << items.at(i);
            items += items.at(i)->childItems();
        }
        return found;
    }
    static QQuickItem *descendantNamed(QQuickItem *item, const QString &name) {
        const QList<QQuickItem *> found = descendantsNamed(item, name);
        return found.isEmpty() ? nullptr : found.first();
    }
};

} // namespace vintorra::testing
