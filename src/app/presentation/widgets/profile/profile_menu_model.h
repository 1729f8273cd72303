#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>

#include <functional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class AuthPort;

// The strip at the bottom of the conversation list: the signed-in user (always shown online) and
// the menu of everything that concerns the user rather than a space. Empty without a user.
class ProfileMenuModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString largeAvatarUrl READ largeAvatarUrl NOTIFY changed)
    Q_PROPERTY(QString mediumAvatarUrl READ mediumAvatarUrl NOTIFY changed)
    Q_PROPERTY(QString smallAvatarUrl READ smallAvatarUrl NOTIFY changed)
    // Rows of the menu in order: {text, value, icon, danger} or {divider: true}.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY changed)

public:
    struct Dependencies {
        AuthPort &auth;
        // Empties every feature and ends the session.
        std::function<QCoro::Task<>()> signOut;
        QUrl supportUrl;
        // Opens a link in the system's handler; answers whether it could.
        std::function<bool(const QUrl &)> openUrl;
    };

    explicit ProfileMenuModel(Dependencies deps, QObject *parent = nullptr);

    bool hasUser() const;
    QString userId() const;
    QString displayName() const;
    QString avatarUrl() const;
    QString largeAvatarUrl() const;
    QString mediumAvatarUrl() const;
    QString smallAvatarUrl() const;
    static QVariantList entries();
    bool signingOut() const { return m_signingOut; }

    // A menu row was chosen: a page to push, the update check, the support chat, or the sign-out
    // question; "close" and unknown values do nothing.
    Q_INVOKABLE void select(const QString &value);
    // The answer of the sign-out question; only a yes signs out.
    QCoro::Task<> answerSignOut(bool yes);
    Q_INVOKABLE void signOutAnswered(bool yes);

Q_SIGNALS:
    void changed();
    void pageRequested(const QString &page);
    void updateCheckRequested();
    void signOutConfirmationRequested();

private:
    Dependencies m_deps;
    bool m_signingOut = false;
};

} // namespace vintorra
