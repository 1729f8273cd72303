#include "qml_harness.h"

#include "async_helpers.h"
#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "presentation/screens/root_view.h"
#include "presentation/services/full_screen_host.h"
#include "presentation/services/snack_bar_service.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QPointer>
#include <QTest>

namespace vintorra::testing {

namespace {
// A pop-up (Dialog, Menu) is no item: it is a QObject beside the item it is declared in, and its
// window item, parented to the overlay while open, carries no name. The pop-up's name stands for
// that window item, so a test reads and clicks a dialog as it does any other item.
QQuickItem *popupItemNamed(QQuickItem *declaredIn, const QString &name) {
    for (QObject *child : declaredIn->children()) {
        if (child->objectName() != name || !child->inherits("QQuickPopup")) continue;
        if (auto *content = child->property("contentItem").value<QQuickItem *>()) return content->parentItem();
    }
    return nullptr;
}

QQuickItem *findIn(QQuickItem *item, const QString &name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    if (QQuickItem *popup = popupItemNamed(item, name)) return popup;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, name)) return found;
    }
    return nullptr;
}
} // namespace

QmlHarness::QmlHarness() {
    RootView::prepare();
    auto &locator = ServiceLocator::instance();
    if (!locator.isRegistered<Clock>()) locator.registerSingleton<Clock>(std::make_shared<SystemClock>());
    if (!locator.isRegistered<SnackBarService>())
        locator.registerSingleton<SnackBarService>(std::make_shared<SnackBarService>(locator.get<Clock>()));
    if (!locator.isRegistered<FullScreenHost>()) locator.registerSingleton<FullScreenHost>(std::make_shared<FullScreenHost>(nullptr));
    m_engine = std::make_unique<QQmlEngine>();
    RootView::configureEngine(*m_engine);
    m_window = std::make_unique<QQuickWindow>();
}

QmlHarness::~QmlHarness() {
    // The pointer's last place outlives the window: the next test's window would open under it and
    // hover whatever lies there (a pop-up's row highlighted before any key was pressed). Leaving it
    // outside every window keeps each test starting from an untouched pointer.
    if (m_window && m_window->isVisible()) QTest::mouseMove(m_window.get(), QPoint(-1, -1));
    m_object.reset();
    m_window.reset();
    m_engine.reset();
}

QQuickItem *QmlHarness::load(const QString &modulePath, const QVariantMap &properties, QSize size) {
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Vintorra/") + modulePath));
    // Creating from a component that failed to compile crashes inside Qt; report the errors instead.
    if (!component.isReady()) {
        m_errors = component.errorString();
        return nullptr;
    }
    QObject *object = component.createWithInitialProperties(properties);
    m_errors = component.errorString();
    return attach(object, size);
}

QQuickItem *QmlHarness::attach(QObject *object, QSize size) {
    if (!object) return nullptr;
    m_object.reset(object);
    m_root = qobject_cast<QQuickItem *>(object);
    if (!m_root) return nullptr;
    m_root->setParentItem(m_window->contentItem());
    resize(size);
    m_window->show();
    settle();
    return m_root;
}

QQuickItem *QmlHarness::loadInline(const QByteArray &body, QSize size) {
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport QtQuick.Layouts\nimport Vintorra\n" + body,
                      QUrl(QStringLiteral("qrc:/Vintorra/harness/Inline.qml")));
    QObject *object = component.create();
    m_errors = component.errorString();
    return attach(object, size);
}

QQuickItem *QmlHarness::find(const QString &objectName) const { return findIn(m_window->contentItem(), objectName); }

QVariant QmlHarness::property(const QString &objectName, const char *name) const {
    QQuickItem *item = find(objectName);
    return item ? item->property(name) : QVariant();
}

bool QmlHarness::isShown(const QString &objectName) const {
    QQuickItem *item = find(objectName);
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

bool QmlHarness::showsSoon(const QString &objectName, int guardMs) {
    return spinUntil(
        [&] {
            settle();
            return isShown(objectName);
        },
        guardMs);
}

void QmlHarness::click(QQuickItem *item) {
    if (!item) return;
    // Pressed where the window draws it: a change just made may still have to be laid out (a row
    // of buttons after one came or went), and the old place would hold another button by then.
    QPointer<QQuickItem> target(item);
    settle();
    if (!target) return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
}

void QmlHarness::key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(m_window.get(), static_cast<Qt::Key>(key), modifiers);
    settle();
}

bool QmlHarness::typeInto(const QString &fieldHolder, const QString &text) {
    QQuickItem *holder = find(fieldHolder);
    auto *field = holder ? holder->property("field").value<QQuickItem *>() : nullptr;
    if (!field) return false;
    field->forceActiveFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window.get(), &press);
        QCoreApplication::sendEvent(m_window.get(), &release);
    }
    settle();
    return true;
}

QList<QQuickItem *> QmlHarness::tabbableButtons() const {
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{m_window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible()) continue;
        if (item->inherits("QQuickAbstractButton") && item->isEnabled() && item->activeFocusOnTab() && item->width() > 0)
            found.append(item);
        pending.append(item->childItems());
    }
    return found;
}

bool QmlHarness::showsKeyboardFocus(QQuickItem *control) {
    if (!control) return false;
    const QRect around = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()))
                             .toAlignedRect()
                             .adjusted(-4, -4, 4, 4)
                             .intersected(QRect(QPoint(0, 0), m_window->size()));
    const auto drawnWith = [&](Qt::FocusReason reason) {
        control->setFocus(false);  // a focus event of its own for each reason
        settle();
        control->forceActiveFocus(reason);
        settle();
        return m_window->grabWindow().copy(around);
    };
    const QImage clicked = drawnWith(Qt::MouseFocusReason);
    const QImage tabbed = drawnWith(Qt::TabFocusReason);
    return !around.isEmpty() && clicked != tabbed;
}

void QmlHarness::resize(QSize size) {
    m_window->resize(size);
    if (m_root) {
        m_root->setWidth(size.width());
        m_root->setHeight(size.height());
    }
    settle();
}

void QmlHarness::settle() {
    pumpEvents();
    if (m_window->isVisible()) m_window->grabWindow();
    pumpEvents();
}

bool QmlHarness::saveScreenshot(const QString &path) {
    settle();
    return m_window->grabWindow().save(path);
}

void QmlHarness::saveForReview(const QString &name) {
    const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    settle();
    saveScreenshot(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QQuickItem *QmlHarness::shownIn(QQuickItem *under, const QString &objectName) {
    if (!under) return nullptr;
    QList<QQuickItem *> items{under};
    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *item = items.at(i);
        if (!item->isVisible()) continue;
        if (item->objectName() == objectName) return item;
        items += item->childItems();
    }
    return nullptr;
}

} // namespace vintorra::testing
