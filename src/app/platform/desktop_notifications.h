#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vintorra {

// The operating system's desktop notifications: a notification with a title, a body and a payload
// text that comes back when the user clicks it (or its "open" action). The freedesktop
// notification service on D-Bus here, the toasts of the Windows notification centre there.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString appName;
        QString appUserModelId;  // Windows: the application's user model id
        QString activatorId;     // Windows: the class id started for a click on a toast of a closed program
    };
    using TapCallback = std::function<void(const QString &payload)>;

    using QObject::QObject;
    // Called once at start; `onTap` gets the payload of every notification the user clicks.
    virtual void initialize(const Settings &settings, TapCallback onTap) = 0;
    // Shows a notification; an earlier one with the same id is replaced. Failures are logged only.
    virtual void show(int id, const QString &title, const QString &body, const QString &payload) = 0;
    // The payload of the click that started the program, if one did.
    virtual std::optional<QString> launchPayload() const = 0;
};

// The platform's implementation.
std::unique_ptr<DesktopNotifications> createDesktopNotifications();

// A program started for a click on a notification gets the notification's payload as the argument
// "--notification-payload=<text>"; none when the arguments carry no such argument or it is empty.
std::optional<QString> notificationPayloadArgument(const QStringList &arguments);

} // namespace vintorra
