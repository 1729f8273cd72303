#pragma once

#include "core/session/session_scoped.h"
#include "core/utils/clock.h"

#include <QJSValue>
#include <QObject>
#include <qqmlintegration.h>

#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vintorra {

// The one snack bar of the window (`SnackBar` in QML): a short message at the bottom, with an
// optional action, for a given time or until dismissed (a lasting one offers its own close). A new
// message replaces the shown one; each message has a serial number, so a layer shown over the window
// can tell the messages raised while it is shown from those it covers. A titled notice (a heading
// with a sign above the text, on a dark card) is the same message with a title and an icon. A
// sign-out takes the shown message away: it told the user who leaves about their things ("Сохранено:"
// with the path of their download, until dismissed).
class SnackBarService : public QObject, public SessionScoped {
    Q_OBJECT
    QML_NAMED_ELEMENT(SnackBar)
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(bool lasting READ lasting NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    // A titled notice's heading and sign (a Material Icons name); empty for a plain message.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)

public:
    explicit SnackBarService(Clock &clock, QObject *parent = nullptr);
    ~SnackBarService() override;
    static SnackBarService *create(QQmlEngine *, QJSEngine *);

    // `duration` zero: until dismissed or its action is used.
    void showMessage(const QString &text, Millis duration, const QString &actionLabel = {},
                     std::function<void()> action = {}, bool isError = false);
    // A heading with a sign above the text, without an action.
    void showTitledMessage(const QString &title, const QString &iconName, const QString &text, Millis duration);

    Q_INVOKABLE void show(const QString &text, int durationMs, const QString &actionLabel = {},
                          const QJSValue &action = {}, bool isError = false);
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void triggerAction();

    QCoro::Task<> resetForSignOut() override;

    bool shown() const { return m_shown; }
    const QString &text() const { return m_text; }
    const QString &actionLabel() const { return m_actionLabel; }
    bool isError() const { return m_isError; }
    // Shown until dismissed or its action is used, not for a time.
    bool lasting() const { return m_lasting; }
    // The number of messages shown so far; the shown one's is this.
    int serial() const { return m_serial; }
    const QString &title() const { return m_title; }
    const QString &iconName() const { return m_iconName; }

signals:
    void changed();

private:
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_shown = false;
    QString m_text;
    QString m_actionLabel;
    bool m_isError = false;
    bool m_lasting = false;
    int m_serial = 0;
    QString m_title;
    QString m_iconName;
    std::function<void()> m_action;
};

} // namespace vintorra
