/*
 * Presents the signed-in user and a fixed menu, and turns menu choices into signals or calls. User
 * data is read from the auth port on every access and not cached; a single changed signal, raised
 * on auth changes and around a sign-out, makes the bindings read again. A choice travels from
 * entries() through its value string to select(). Signing out takes two steps: select() only asks
 * for confirmation, and the answer comes back through signOutAnswered().
 */
#include "presentation/widgets/profile/profile_menu_model.h"

#include "core/utils/task.h"
#include "presentation/screens/auth/auth_port.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>

namespace vintorra {

namespace {

// The label is decoded as UTF-8 because it holds Cyrillic text; value and icon are plain ASCII
// keys. The divider key is set here too, so a view can test it on every row.
QVariantMap row(const char *text, const char *value, const char *icon, bool danger = false) {
    return {{QStringLiteral("text"), QString::fromUtf8(text)},
            {QStringLiteral("value"), QString::fromLatin1(value)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("danger"), danger},
            {QStringLiteral("divider"), false}};
}

QVariantMap divider() { return {{QStringLiteral("divider"), true}}; }

} // namespace

ProfileMenuModel::ProfileMenuModel(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    // Passing this ties the subscription to the model. The one signal notifies all user
    // properties, whichever of them changed.
    m_deps.auth.subscribe(this, [this] { Q_EMIT changed(); });
}

bool ProfileMenuModel::hasUser() const { return m_deps.auth.user().has_value(); }

QString ProfileMenuModel::userId() const {
    const auto user = m_deps.auth.user();
    return user ? user->userId : QString();
}

QString ProfileMenuModel::displayName() const {
    const auto user = m_deps.auth.user();
    return user ? user->displayName() : QString();
}

QString ProfileMenuModel::avatarUrl() const {
    const auto user = m_deps.auth.user();
    return user ? user->avatarUrl.value_or(QString()) : QString();
}

// Empty both without a user and for a user without the set of sized avatars; avatarUrl() is
// independent of that set.
QString ProfileMenuModel::largeAvatarUrl() const {
    const auto user = m_deps.auth.user();
    return user && user->avatarUrls ? user->avatarUrls->large : QString();
}

QString ProfileMenuModel::mediumAvatarUrl() const {
    const auto user = m_deps.auth.user();
    return user && user->avatarUrls ? user->avatarUrls->medium : QString();
}

QString ProfileMenuModel::smallAvatarUrl() const {
    const auto user = m_deps.auth.user();
    return user && user->avatarUrls ? user->avatarUrls->small : QString();
}

// The second argument of each row is what select() compares, so the two must be changed together.
// "logout" is the only row marked as dangerous.
QVariantList ProfileMenuModel::entries() {
    return {row("Профиль", "profile", "person"),
            row("Безопасность", "security", "security"),
            row("Внешний вид", "appearance", "palette"),
            row("Уведомления", "notifications", "notifications"),
            row("Обновления", "updates", "system_update"),
            row("Отладочные логи", "debug_logs", "bug_report"),
            row("Связаться с поддержкой", "support", "headset_mic"),
            divider(),
            row("Выход", "logout", "logout", true),
            divider(),
            row("Закрыть меню", "close", "close")};
}

void ProfileMenuModel::select(const QString &value) {
    // Values that simply open a page live in this table, built once on first use: "security" emits
    // pageRequested("SecurityScreen"). A new page row needs an entry here, or choosing it does
    // nothing.
    static const QHash<QString, QString> pages = {{QStringLiteral("profile"), QStringLiteral("EditProfileScreen")},
                                                  {QStringLiteral("security"), QStringLiteral("SecurityScreen")},
                                                  {QStringLiteral("appearance"), QStringLiteral("AppearanceSettingsScreen")},
                                                  {QStringLiteral("notifications"), QStringLiteral("NotificationSettingsScreen")},
                                                  {QStringLiteral("debug_logs"), QStringLiteral("DebugLogsScreen")}};
    if (const auto page = pages.constFind(value); page != pages.cend()) {
        Q_EMIT pageRequested(*page);
    } else if (value == QLatin1String("updates")) {
        Q_EMIT updateCheckRequested();
    } else if (value == QLatin1String("support")) {
        // Without a handler for the link nothing visible happens.
        if (m_deps.openUrl && m_deps.supportUrl.isValid() && !m_deps.supportUrl.isEmpty()) m_deps.openUrl(m_deps.supportUrl);
    } else if (value == QLatin1String("logout")) {
        // Nothing is signed out yet; the view has to put the question and report the answer.
        Q_EMIT signOutConfirmationRequested();
    }
}

QCoro::Task<> ProfileMenuModel::answerSignOut(bool yes) {
    // The flag turns a second yes into a no-op while the first sign-out is still running.
    if (!yes || m_signingOut || !m_deps.signOut) co_return;
    QPointer<ProfileMenuModel> self(this);
    m_signingOut = true;
    // Lets the view show the running sign-out before the wait begins.
    Q_EMIT changed();
    // The sign-out runs to its end even when the strip goes away meanwhile.
    QCoro::Task<> signOut = m_deps.signOut();
    co_await std::move(signOut);
    // The model may be gone after the wait, so the flag and the signal are touched only if it
    // still exists.
    if (!self) co_return;
    m_signingOut = false;
    Q_EMIT changed();
}

// An invokable for QML, which has no use for the task; spawn takes it over under a label.
void ProfileMenuModel::signOutAnswered(bool yes) { spawn(answerSignOut(yes), "sign-out"); }

} // namespace vintorra
