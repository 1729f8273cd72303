/*
 * Lists the monitors and windows that can be captured, and turns a chosen one's id into the text
 * of a GStreamer source element. Win32 enumeration callbacks fill one listing struct, reached
 * through the pointer-sized argument. The ids built there, "screen:N" and "window:N", are what
 * screenCaptureElement later takes apart, so both ends must agree on the format. The capturer
 * keeps its last listing, and updateSources reports differences against it.
 */
#include "platform/desktop_capture.h"

#include <QHash>
#include <QSet>

#include <windows.h>

namespace vintorra {

namespace {

struct WindowsCaptureListing {
    QList<DesktopCaptureSource> sources;
    int monitors = 0;
};

BOOL CALLBACK addWindowsMonitor(HMONITOR, HDC, LPRECT, LPARAM data) {
    auto *listing = reinterpret_cast<WindowsCaptureListing *>(data);
    // The id counts from 0 and the label from 1: the first monitor is "screen:0", shown as "Экран
    // 1". The id's number later becomes monitor-index.
    listing->sources << DesktopCaptureSource{QStringLiteral("screen:%1").arg(listing->monitors),
                                             QStringLiteral("Экран %1").arg(listing->monitors + 1), DesktopCaptureSource::Type::screen, {}};
    ++listing->monitors;
    return TRUE;
}

// Visible top-level windows with a title, not tool windows (as the task bar lists them).
BOOL CALLBACK addWindowsWindow(HWND window, LPARAM data) {
    auto *listing = reinterpret_cast<WindowsCaptureListing *>(data);
    // A window with an owner, such as a dialog, is skipped. Returning TRUE moves the enumeration
    // on; FALSE would end it.
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
    wchar_t title[512];
    // The length excludes the terminating null, so titles are cut at 511 characters; 0 means no
    // title or a failed call.
    const int length = GetWindowTextW(window, title, 512);
    if (length <= 0) return TRUE;
    listing->sources << DesktopCaptureSource{QStringLiteral("window:%1").arg(quint64(reinterpret_cast<quintptr>(window))),
                                             QString::fromWCharArray(title, length), DesktopCaptureSource::Type::window, {}};
    return TRUE;
}

// Screens and windows as Windows lists them; no thumbnails (the picker draws an icon instead).
class WindowsDesktopCapturer final : public DesktopCapturer {
public:
    QCoro::Task<QList<DesktopCaptureSource>> getSources(QSize) override {
        // Sets the baseline for updateSources without emitting any signal.
        m_known = list();
        co_return m_known;
    }

    QCoro::Task<> updateSources() override {
        const QList<DesktopCaptureSource> fresh = list();
        QSet<QString> before, now;
        for (const DesktopCaptureSource &source : std::as_const(m_known)) before.insert(source.id);
        // The new listing is stored before any signal goes out, while the old one is kept to
        // describe removed sources. Going from {screen:0, window:10} to {screen:0, window:20}
        // emits sourceAdded for window:20, then sourceRemoved for window:10. Only ids are
        // compared, so a changed title alone emits nothing.
        const QList<DesktopCaptureSource> old = std::exchange(m_known, fresh);
        for (const DesktopCaptureSource &source : fresh) {
            now.insert(source.id);
            if (!before.contains(source.id)) Q_EMIT sourceAdded(source);
        }
        for (const DesktopCaptureSource &source : old)
            if (!now.contains(source.id)) Q_EMIT sourceRemoved(source);
        co_return;
    }

private:
    static QList<DesktopCaptureSource> list() {
        WindowsCaptureListing listing;
        // Both enumerations finish before they return, so a pointer to the local listing is
        // enough. Screens come before windows in the result.
        EnumDisplayMonitors(nullptr, nullptr, addWindowsMonitor, reinterpret_cast<LPARAM>(&listing));
        EnumWindows(addWindowsWindow, reinterpret_cast<LPARAM>(&listing));
        return listing.sources;
    }

    QList<DesktopCaptureSource> m_known;
};

} // namespace

std::unique_ptr<DesktopCapturer> createDesktopCapturer() { return std::make_unique<WindowsDesktopCapturer>(); }

QString screenCaptureElement(const QString &sourceId) {
    DesktopCaptureSource::Type type;
    quint64 number = 0;
    if (!parseCaptureSourceId(sourceId, type, number)) return {};
    if (type == DesktopCaptureSource::Type::screen) return QStringLiteral("d3d11screencapturesrc monitor-index=%1 show-cursor=true").arg(number);
    return QStringLiteral("d3d11screencapturesrc window-handle=%1 show-cursor=true").arg(number);
}

} // namespace vintorra
