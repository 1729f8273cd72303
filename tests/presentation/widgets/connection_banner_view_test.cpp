/*
 * Publishes socket events on a bus and checks which strip of the connection banner is current and
 * what it says. The status provider is given the bus, a manual clock and a retry callback, and the
 * QML view shows the provider's state. The view finds its services in the shared locator, so they
 * are registered before the QML is loaded. After each event, clock step or click the event queue
 * is pumped and the view settled before anything is read.
 */
#include "core/di/service_locator.h"
#include "domain/events/connection_events.h"
#include "core/events/event_bus.h"
#include "presentation/providers/connection_status_provider.h"
#include "support/async_helpers.h"
#include "support/manual_clock.h"
#include "support/qml_harness.h"
#include "theme/app_theme.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class ConnectionBannerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<Clock>(clock);
        locator.registerSingleton<EventBus>(bus);
        // The provider gets the bus and the clock by dereferencing the fixture's pointers, and its
        // callback captures the fixture, so it must not be used after either is gone.
        status = std::make_shared<ConnectionStatusProvider>(*bus, *clock, [this] { ++retries; });
        locator.registerSingleton<ConnectionStatusProvider>(status);
        harness = std::make_unique<QmlHarness>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // view that failed to load.
        ASSERT_TRUE(harness->loadInline("ConnectionStatusBanner { width: 800; animated: false }", {800, 100}))
            << harness->errors().toStdString();
    }
    void TearDown() override {
        // The view goes first because it reads the provider. The locator is shared by the process
        // and is reset last, so the next test registers its own services.
        harness.reset();
        status.reset();
        ServiceLocator::instance().reset();
    }
    template <typename E>
    void publish(E event) {
        bus->emit(std::move(event));
        pumpEvents();
        harness->settle();
    }
    void shoot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (!folder.isEmpty()) harness->saveScreenshot(QDir(folder).filePath(name + ".png"));
    }
    // The strip that is current, by its view name; "" when none is.
    QString currentStrip() const {
        // Names are joined instead of stopping at the first match. Were "hidden" and "ok" both
        // current, the result would be "connection_banner_hiddenconnection_banner_ok", which
        // equals no expected name.
        QString current;
        for (const char *kind : {"hidden", "ok", "error", "reconnecting"}) {
            const QString name = QStringLiteral("connection_banner_") + QLatin1String(kind);
            if (harness->property(name, "current").toBool()) current += name;
        }
        return current;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    std::shared_ptr<ConnectionStatusProvider> status;
    int retries = 0;
    std::unique_ptr<QmlHarness> harness;
};

TEST_F(ConnectionBannerViewTest, FollowsTheHolderFromHiddenThroughReconnectingToConnected) {
    EXPECT_EQ(currentStrip(), "connection_banner_hidden");
    EXPECT_FALSE(harness->root()->property("shown").toBool());

    publish(WebSocketReconnectingEvent(1, 10));
    // Time moves only through the manual clock, so the 1500 ms pass without any real waiting.
    clock->advance(Millis{1500});
    pumpEvents();
    harness->settle();
    EXPECT_EQ(currentStrip(), "connection_banner_reconnecting");
    EXPECT_TRUE(harness->root()->property("shown").toBool());
    EXPECT_EQ(harness->property("connection_banner_reconnecting", "text").toString(), "Подключение...");
    shoot("connection-banner-reconnecting");

    publish(WebSocketConnectedEvent(true, 5s));
    EXPECT_EQ(currentStrip(), "connection_banner_ok");
    EXPECT_EQ(harness->property("connection_banner_ok", "text").toString(), "Подключено");
    // The connected strip shows at once and has given way to the hidden one after 1000 ms.
    clock->advance(Millis{1000});
    pumpEvents();
    harness->settle();
    EXPECT_EQ(currentStrip(), "connection_banner_hidden");
    // The strip fading out keeps what it said.
    EXPECT_EQ(harness->property("connection_banner_ok", "text").toString(), "Подключено");
}

TEST_F(ConnectionBannerViewTest, TheErrorStripOffersRetryThatReachesTheHolder) {
    publish(WebSocketReconnectExhaustedEvent());
    EXPECT_EQ(currentStrip(), "connection_banner_error");
    EXPECT_EQ(harness->property("connection_banner_error", "text").toString(), "Ошибка подключения");
    harness->settle();
    shoot("connection-banner-error");

    // The click travels from the view through the provider to the callback that counts retries.
    // The error strip then goes away without a new event on the bus.
    harness->click("connectionBannerRetry");
    pumpEvents();
    harness->settle();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(currentStrip(), "connection_banner_hidden");
    EXPECT_FALSE(harness->root()->property("shown").toBool());
}

} // namespace
