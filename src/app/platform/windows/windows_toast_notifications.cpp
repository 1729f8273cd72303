/*
 * Shows toasts and passes clicks on them back to the application. initialize must run before show:
 * it stores the click callback, sets the process's application id and creates the notifier. The
 * payload goes into the toast's launch attribute and is also captured by the click handler. That
 * handler serves clicks while this object lives, whereas launchPayload looks for a payload in the
 * program's arguments.
 */
#include "platform/desktop_notifications.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QPointer>

#include <shobjidl.h>
#include <windows.h>
#include <winrt/Windows.Data.Xml.Dom.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.UI.Notifications.h>

namespace vintorra {

namespace {

namespace winnote = winrt::Windows::UI::Notifications;

// Escapes <, >, & and the double quote. The quote matters because the payload sits inside a quoted
// attribute: a"b becomes a&quot;b instead of ending the attribute early.
QString escapedForToastXml(const QString &text) { return text.toHtmlEscaped(); }

// Toasts of the Windows notification centre under the application's user model id. The payload is
// the toast's launch argument, which Windows hands back with the activation of a click.
class WindowsToastNotifications final : public DesktopNotifications {
public:
    void initialize(const Settings &settings, TapCallback onTap) override {
        m_onTap = std::move(onTap);
        m_appId = settings.appUserModelId;
        // The cast works because wchar_t is 16 bits wide on Windows, and utf16() returns
        // null-terminated text.
        SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(m_appId.utf16()));
        try {
            // If this throws, m_notifier stays empty and later show calls return without doing
            // anything.
            m_notifier = winnote::ToastNotificationManager::CreateToastNotifier(m_appId.toStdWString());
        } catch (const winrt::hresult_error &error) {
            qWarning().noquote() << "DesktopNotifications: no toast notifier:"
                                 << QString::fromStdWString(std::wstring(error.message()));
        }
    }

    void show(int id, const QString &title, const QString &body, const QString &payload) override {
        if (!m_notifier) return;
        try {
            // One arg call with three strings fills all places in a single pass, so a payload that
            // itself contains "%2" is kept as text. Chained calls would replace it with the title.
            const QString xml = QStringLiteral("<toast launch=\"%1\"><visual><binding template=\"ToastGeneric\">"
                                               "<text>%2</text><text>%3</text></binding></visual></toast>")
                                    .arg(escapedForToastXml(payload), escapedForToastXml(title),
                                         escapedForToastXml(body));
            winrt::Windows::Data::Xml::Dom::XmlDocument document;
            document.LoadXml(xml.toStdWString());
            winnote::ToastNotification toast(document);
            // The tag identifies the toast to Windows: showing another with the same id replaces
            // the earlier one instead of adding a second.
            toast.Tag(std::to_wstring(id));
            QPointer<WindowsToastNotifications> self(this);
            toast.Activated([self, payload](const auto &, const auto &) {
                // Windows calls from its own thread: the click is handled on the UI thread.
                QMetaObject::invokeMethod(
                    self.data(), [self, payload] { if (self && self->m_onTap) self->m_onTap(payload); },
                    Qt::QueuedConnection);
            });
            m_notifier.Show(toast);
        } catch (const winrt::hresult_error &error) {
            qWarning().noquote() << "DesktopNotifications: toast failed:"
                                 << QString::fromStdWString(std::wstring(error.message()));
        }
    }

    std::optional<QString> launchPayload() const override {
        return notificationPayloadArgument(QCoreApplication::arguments());
    }

private:
    TapCallback m_onTap;
    QString m_appId;
    // In C++/WinRT, nullptr makes an empty reference without creating a notifier, and show tests
    // for that.
    winnote::ToastNotifier m_notifier{nullptr};
};

} // namespace

std::unique_ptr<DesktopNotifications> createDesktopNotifications() {
    return std::make_unique<WindowsToastNotifications>();
}

} // namespace vintorra
