#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QVariantMap>

#include <memory>

namespace vintorra::testing {

// Loads a view of the client into an offscreen window, with whatever holders and sources the test
// put into the registry beforehand (fakes or real ones), and drives it: clicks, keys, property
// reads, and a screenshot for a person to look at. The theme, navigator and snack bar are the
// registry's when a test registered them, else fresh ones.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine &engine() { return *m_engine; }
    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *root() const { return m_root; }

    // A QML file of the module by its path under src/app ("presentation/screens/WelcomeScreen.qml").
    QQuickItem *load(const QString &modulePath, const QVariantMap &properties = {}, QSize size = {1280, 720});
    // QML text; `import Vintorra` and the Qt Quick imports are added in front.
    QQuickItem *loadInline(const QByteArray &body, QSize size = {800, 600});
    // The last load's errors, one per line.
    QString errors() const { return m_errors; }

    // An item by its objectName; a pop-up's (Dialog, Menu) name gives the pop-up's window item.
    QQuickItem *find(const QString &objectName) const;
    QVariant property(const QString &objectName, const char *name) const;
    // Visible and with a non-empty size inside the window.
    bool isShown(const QString &objectName) const;
    // Settles frame after frame until the named item is shown, for views fed by a live service;
    // false when it is not shown within the guard.
    bool showsSoon(const QString &objectName, int guardMs = 10000);

    // A left click at the centre of the item.
    void click(QQuickItem *item);
    void click(const QString &objectName) { click(find(objectName)); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Focuses the text field inside the named field holder (its `field` property) and types the
    // text into it character by character, as the keyboard delivers it (Cyrillic included).
    // False when there is no such holder or field.
    bool typeInto(const QString &fieldHolder, const QString &text);
    // Every button that Tab can reach in the window: visible, enabled, a stop of the focus chain.
    QList<QQuickItem *> tabbableButtons() const;
    // Whether a control shows that the keyboard is on it: the window drawn with the control focused
    // by Tab differs around the control from the window with the control focused by a click.
    bool showsKeyboardFocus(QQuickItem *control);
    void resize(QSize size);
    // Runs queued work and lays out and renders a frame.
    void settle();
    bool saveScreenshot(const QString &path);
    // With VINTORRA_SCREENSHOTS naming a folder, saves the settled window there as `name`.png for a
    // person to look at; otherwise does nothing.
    void saveForReview(const QString &name);
    // The first shown item of that name under `under`, looking no deeper than shown items (pages
    // keep hidden twins of their panels); null when there is none.
    static QQuickItem *shownIn(QQuickItem *under, const QString &objectName);

private:
    QQuickItem *attach(QObject *object, QSize size);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    std::unique_ptr<QObject> m_object;
    QString m_errors;
};

} // namespace vintorra::testing
