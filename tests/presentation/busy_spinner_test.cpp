// Busy spinners leave nothing running once they stop or are hidden: the style's own indicator faded
// its wheel out with an animator that, on an item out of sight, never got the frame that ends it
// and kept the animation driver waking the client at rest.
#include "support/qml_harness.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra::testing;

namespace {

struct SpinnerStopCase {
    const char *name;
    const char *stop;  // what the view does to the spinner
};

// The wheel's dots, once those let go have been deleted.
int dotsOf(QQuickItem *wheel) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int dots = 0;
    for (QQuickItem *child : wheel->childItems())
        if (child->inherits("QQuickRectangle")) ++dots;
    return dots;
}

class BusySpinnerStops : public ::testing::TestWithParam<SpinnerStopCase> {};

TEST_P(BusySpinnerStops, ItsWheelGoesAtOnceWithNoFadeLeftRunning) {
    QmlHarness harness;
    QQuickItem *root = harness.loadInline(R"qml(
        Item {
            width: 200; height: 200
            property bool shown: true
            property bool busy: true
            BusySpinner { objectName: "spinner"; visible: parent.shown; running: visible && parent.busy }
        })qml",
                                          QSize(200, 200));
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem *spinner = harness.find(QStringLiteral("spinner"));
    ASSERT_TRUE(spinner);
    auto *wheel = spinner->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(wheel);
    ASSERT_EQ(wheel->opacity(), 1.0);
    EXPECT_EQ(dotsOf(wheel), 8);
    // While it turns, the only thing left running is its own turn, and it stops with the spinner.
    harness.saveForReview(QStringLiteral("busy_spinner"));

    root->setProperty(GetParam().stop, false);
    // No frame is drawn after the change: an animator would still hold the wheel where it was.
    EXPECT_FALSE(spinner->property("running").toBool());
    EXPECT_EQ(wheel->opacity(), 0.0);
    for (QObject *turn : wheel->findChildren<QObject *>(QStringLiteral("spinnerTurn")))
        EXPECT_FALSE(turn->property("running").toBool());
    // A stopped wheel holds no dots (screens keep many spinners waiting); it has all eight again
    // as soon as it turns.
    EXPECT_EQ(dotsOf(wheel), 0);
    root->setProperty(GetParam().stop, true);
    EXPECT_TRUE(spinner->property("running").toBool());
    EXPECT_EQ(dotsOf(wheel), 8);
    EXPECT_EQ(wheel->opacity(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Stops, BusySpinnerStops,
                         ::testing::Values(SpinnerStopCase{"WorkDone", "busy"}, SpinnerStopCase{"Hidden", "shown"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A view that takes the style's indicator directly brings its fade-out animator back.
TEST(BusySpinner, EveryViewSpinsWithIt) {
    QStringList offenders;
    QDirIterator files(QStringLiteral(":/Vintorra"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral("/BusySpinner.qml"))) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        if (file.readAll().contains("BusyIndicator {")) offenders.append(path);
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char(' ')).toStdString();
}

} // namespace
