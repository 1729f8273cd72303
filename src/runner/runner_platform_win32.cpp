// Windows: the running instance is found by its main window and receives the link as a
// WM_COPYDATA message; the title bar follows the user's light or dark apps setting.
#include "runner_platform.h"

#ifdef Q_OS_WIN

#include "platform/invite_link_handoff.h"
#include "platform/method_channel.h"
#include "presentation/navigation/desktop_deep_link_handler.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QQuickWindow>

#include <windows.h>
#include <dwmapi.h>

#include <cstdio>
#include <iostream>

namespace vintorra::runner {

namespace {

// Compared with the whole title, so a window that shows anything before or after this text is not
// taken for the running instance.
const wchar_t kWindowTitle[] = L"Quorvalin";

// Qt's top-level windows all use window classes whose names begin with "Qt".
HWND findRunningInstanceWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            // A title longer than 31 characters is cut to fit, and what is left is still longer
            // than the nine characters looked for, so a cut title cannot match by accident.
            wchar_t title[32] = {};
            wchar_t className[64] = {};
            if (GetWindowTextW(hwnd, title, 32) == 0 || wcscmp(title, kWindowTitle) != 0) return TRUE;
            GetClassNameW(hwnd, className, 64);
            // The title alone could belong to another program's window, so the class name has to
            // agree as well.
            if (wcsncmp(className, L"Qt", 2) != 0) return TRUE;
            *reinterpret_cast<HWND *>(out) = hwnd;
            // FALSE ends the enumeration at the first match; with no match the result keeps its
            // initial null.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Receiving end of handOffToRunningInstance. Returning false leaves a message to Qt, returning
// true ends its handling here, so messages that do not carry this program's tag pass through
// untouched.
class CopyDataFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_COPYDATA) return false;
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(msg->lParam);
        // Size and pointer are checked before the copy below reads the sender's data: an empty
        // payload or one above kMaxPayloadBytes is left unhandled.
        if (!data || data->dwData != static_cast<ULONG_PTR>(invitehandoff::kCopyDataTag) || !data->lpData ||
            data->cbData == 0 || data->cbData > static_cast<DWORD>(invitehandoff::kMaxPayloadBytes)) {
            return false;
        }
        // Copied out of the message before anything else happens.
        const QByteArray payload(static_cast<const char *>(data->lpData), static_cast<qsizetype>(data->cbData));
        const QString link = invitehandoff::decodePayload(payload);
        // An empty result is not forwarded, but the message still counts as handled because its
        // tag matched.
        if (!link.isEmpty()) {
            MethodChannel(QString::fromLatin1(DesktopDeepLinkHandler::kChannelName)).send(QStringLiteral("onDeepLink"), link);
        }
        if (result) *result = 0;
        return true;
    }
};

// If the registry value is missing or is not a DWORD, the title bar keeps the look it has.
void applyTitleBarTheme(HWND hwnd) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return;
    }
    // The setting says "light", the window attribute says "dark", so the sense is inverted: 0
    // gives TRUE, 1 gives FALSE.
    const BOOL dark = value == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(hwnd, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof(dark));
}

// Watches a single window and always returns false, so Qt still processes the colour change
// itself.
class TitleBarThemeFilter final : public QAbstractNativeEventFilter {
public:
    explicit TitleBarThemeFilter(HWND hwnd) : m_hwnd(hwnd) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->hwnd == m_hwnd && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) applyTitleBarTheme(m_hwnd);
        return false;
    }

private:
    HWND m_hwnd;
};

} // namespace

// False means that no window was found, the link could not be encoded, or the message was not
// delivered within three seconds; true means that delivery succeeded, whatever the receiver
// replied.
bool handOffToRunningInstance(const QString &link) {
    HWND window = findRunningInstanceWindow();
    if (!window) return false;
    const QByteArray payload = invitehandoff::encodePayload(link);
    if (payload.isEmpty()) return false;
    COPYDATASTRUCT data{};
    data.dwData = invitehandoff::kCopyDataTag;
    data.cbData = static_cast<DWORD>(payload.size());
    // Only a pointer travels in the structure, so the payload has to stay alive until the send
    // returns. The cast merely satisfies the non-const field.
    data.lpData = const_cast<char *>(payload.constData());
    DWORD_PTR ignored = 0;
    // Bounded, so a hung instance cannot keep this start from opening.
    if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 3000,
                             &ignored)) {
        return false;
    }
    // SetForegroundWindow does not restore a minimized window, so that comes first.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

void startInviteLinkReceiver(QObject *owner) {
    // Static, so the capture-less lambda below can reach it. The application object must exist
    // here and when the owner is destroyed, since both calls go through it.
    static CopyDataFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    QObject::connect(owner, &QObject::destroyed, [] { QCoreApplication::instance()->removeNativeEventFilter(&filter); });
}

void prepareMainWindow(QQuickWindow *window) {
    // winId() creates the native window if there is none yet, so the handle can be used at once.
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    applyTitleBarTheme(hwnd);
    auto *filter = new TitleBarThemeFilter(hwnd);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    // Qt does not own an installed filter, so it is freed along with its window, and taken off the
    // application's list before the delete.
    QObject::connect(window, &QObject::destroyed, [filter] {
        QCoreApplication::instance()->removeNativeEventFilter(filter);
        delete filter;
    });
}

// The Windows heap commits in large steps of its own.
void prepareHeapForStart() {}

// Attaching fails when the parent has no console, as with a start from the desktop. A new console
// is then opened only under a debugger; otherwise the streams stay as they are.
void attachParentConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!IsDebuggerPresent() || !AllocConsole()) return;
    }
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace vintorra::runner

#endif
