#pragma once

#include "core/session/session_scoped.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace vintorra {

// The one full-screen layer of the window (`FullScreen` in QML): a screen component (a QML file of
// the module, by address) laid over everything with its properties, fading in and out quickly. The
// window's `FullScreenDialogHost` does the showing; the shown screen takes the keyboard and closes
// itself (Escape, its close button) through `close()`. A second `show` replaces the shown screen.
// A sign-out closes it: a picture, video or editor of the user who left never stays over the next
// session.
class FullScreenHost : public QObject, public SessionScoped {
    Q_OBJECT
    QML_NAMED_ELEMENT(FullScreen)
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QUrl screen READ screen NOTIFY shownChanged)

public:
    // Not default-constructible: QML must take the registry's instance through `create`.
    explicit FullScreenHost(QObject *parent);
    static FullScreenHost *create(QQmlEngine *, QJSEngine *);

    // Refuses an empty address (nothing is shown).
    Q_INVOKABLE void show(const QUrl &screen, const QVariantMap &properties = {});
    // Starts the fade-out of the shown screen; nothing when none is shown.
    Q_INVOKABLE void close();
    // The host's word that the screen has faded out and is gone; `closed` follows.
    Q_INVOKABLE void markClosed();
    // Closes the shown screen and counts it gone at once (its fade-out still plays in the window).
    QCoro::Task<> resetForSignOut() override;

    bool shown() const { return m_shown; }
    const QUrl &screen() const { return m_screen; }

signals:
    void showRequested(const QUrl &screen, const QVariantMap &properties);
    void closeRequested();
    // The screen is gone (after its fade-out): what waited for it may go on.
    void closed();
    void shownChanged();

private:
    bool m_shown = false;
    QUrl m_screen;
};

} // namespace vintorra
