/*
 * Lists X11 screens and windows as capture sources with PNG thumbnails, and turns a chosen
 * source's id into a GStreamer element description. Each listing opens its own display connection
 * and closes it again, so no X resource outlives a call. getSources sets the thumbnail size and
 * the baseline listing; updateSources lists again with that size, signals the differences and
 * makes the new listing the baseline. The ids "screen:N" and "window:N" tie a listing to
 * screenCaptureElement, so their format must stay in step with parseCaptureSourceId.
 */
#include "platform/desktop_capture.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QSet>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vintorra {

namespace {

// Xlib reports a window that went away between listing and reading (BadWindow, BadMatch) through
// a process-wide handler whose default ends the program; while we read, such errors are ignored.
int ignoreX11Error(Display *, XErrorEvent *) { return 0; }

// Swaps the handler for the length of a scope and puts the previous one back. The handler is
// shared by all X connections of the process, so the scope should cover the reading and no more.
class X11ErrorGuard {
public:
    X11ErrorGuard() : m_previous(XSetErrorHandler(ignoreX11Error)) {}
    ~X11ErrorGuard() { XSetErrorHandler(m_previous); }

private:
    int (*m_previous)(Display *, XErrorEvent *);
};

QString x11WindowName(Display *display, Window window) {
    // True asks for an existing atom only: None means that no client has used the name yet, so no
    // window can carry the property.
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (netName != None && utf8 != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units, so 1024 reads at most 4096 bytes of the title.
        if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
            data) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
            XFree(data);
            // An empty title falls through to the older WM_NAME property, which XFetchName reads.
            if (!name.isEmpty()) return name;
        }
    }
    char *plain = nullptr;
    if (XFetchName(display, window, &plain) && plain) {
        const QString name = QString::fromLocal8Bit(plain);
        XFree(plain);
        return name;
    }
    return {};
}

// The window's picture scaled to fit `size`, as PNG; empty when it cannot be read (unmapped,
// another depth than a true-colour 24/32 bits).
QByteArray x11Thumbnail(Display *display, Window window, QSize size) {
    XWindowAttributes attributes;
    // XGetImage fails with BadMatch on a window that is not viewable, so such windows are turned
    // away first.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
    if (attributes.width <= 0 || attributes.height <= 0 || size.isEmpty()) return {};
    // With the error guard in place, a window that vanishes just before this call gives null
    // instead of ending the program.
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return {};
    QByteArray out;
    // The QImage below reads four bytes per pixel, so other layouts yield no thumbnail.
    // Format_RGB32 ignores the fourth byte, which makes depth 24 and depth 32 windows both come
    // out opaque.
    if (image->bits_per_pixel == 32 && (image->depth == 24 || image->depth == 32)) {
        // Wraps the pixels of the XImage without copying them, so the XImage must live until the
        // PNG is written.
        const QImage shown(reinterpret_cast<const uchar *>(image->data), image->width, image->height, image->bytes_per_line,
                           QImage::Format_RGB32);
        // The picture fits inside the box: 1920x1080 with a size of 240x160 becomes 240x135.
        const QImage scaled = shown.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        scaled.save(&buffer, "PNG");
    }
    // Frees the pixel data together with the structure.
    XDestroyImage(image);
    return out;
}

// The windows a user would pick: the window manager's client list, or, without a window manager,
// the root's mapped children that have a name.
QList<Window> x11TopLevelWindows(Display *display, Window root) {
    QList<Window> out;
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
    if (clientList != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // Reads at most 4096 window ids from the root window.
        if (XGetWindowProperty(display, root, clientList, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            // Xlib hands out 32-bit property items as an array of long, 8 bytes each on 64-bit
            // Linux. Window is an unsigned long, so this cast steps correctly where a 32-bit type
            // would not.
            const auto *windows = reinterpret_cast<const Window *>(data);
            for (unsigned long i = 0; i < count; ++i) out << windows[i];
            XFree(data);
            // A missing or empty list leads on to the walk over the root's children.
            if (!out.isEmpty()) return out;
        }
    }
    Window rootReturn = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        // Leaves out input-only windows, which have no picture, and override-redirect ones such as
        // menus and tooltips, which bypass the window manager.
        if (attributes.map_state != IsViewable || attributes.c_class != InputOutput || attributes.override_redirect) continue;
        if (x11WindowName(display, children[i]).isEmpty()) continue;
        out << children[i];
    }
    // The list is null when the root has no children.
    if (children) XFree(children);
    return out;
}

// Lists the X server's screens and windows on each call (the display named by DISPLAY), and keeps
// the last listing to report what changed when asked to update.
class X11DesktopCapturer final : public DesktopCapturer {
public:
    QCoro::Task<QList<DesktopCaptureSource>> getSources(QSize thumbnailSize) override {
        m_thumbnailSize = thumbnailSize;
        // Replaces the baseline without signals, since the caller receives the full list.
        m_known = list();
        co_return m_known;
    }

    QCoro::Task<> updateSources() override {
        // For example, going from {screen:0, window:5} to {screen:0, window:9} signals window:9 as
        // added and window:5 as removed, and screen:0 as changed if its PNG bytes differ.
        const QList<DesktopCaptureSource> fresh = list();
        QHash<QString, DesktopCaptureSource> before;
        for (const DesktopCaptureSource &source : std::as_const(m_known)) before.insert(source.id, source);
        QSet<QString> now;
        // The baseline is replaced before the first signal, so a slot that calls back into this
        // object meets the new listing, while the loops run over local copies.
        const QList<DesktopCaptureSource> old = std::exchange(m_known, fresh);
        for (const DesktopCaptureSource &source : fresh) {
            now.insert(source.id);
            const auto was = before.constFind(source.id);
            if (was == before.constEnd()) Q_EMIT sourceAdded(source);
            else if (was->thumbnail != source.thumbnail) Q_EMIT thumbnailChanged(source);
        }
        for (const DesktopCaptureSource &source : old)
            if (!now.contains(source.id)) Q_EMIT sourceRemoved(source);
        co_return;
    }

private:
    QList<DesktopCaptureSource> list() const {
        QList<DesktopCaptureSource> out;
        Display *display = XOpenDisplay(nullptr);
        // Without a reachable X server the list is empty, and updateSources then reports all
        // sources known so far as removed.
        if (!display) return out;
        {
            const X11ErrorGuard guard;
            for (int screen = 0; screen < ScreenCount(display); ++screen) {
                const Window root = RootWindow(display, screen);
                // The id counts from 0 as X does, the visible name from 1: screen 0 has the id
                // "screen:0" and the number 1 in its name.
                out << DesktopCaptureSource{QStringLiteral("screen:%1").arg(screen), QStringLiteral("Экран %1").arg(screen + 1),
                                            DesktopCaptureSource::Type::screen, x11Thumbnail(display, root, m_thumbnailSize)};
            }
            for (int screen = 0; screen < ScreenCount(display); ++screen)
                for (const Window window : x11TopLevelWindows(display, RootWindow(display, screen))) {
                    QString name = x11WindowName(display, window);
                    // The client list is not filtered by name as the fallback is, and a window may
                    // also have gone since it was listed.
                    if (name.isEmpty()) continue;
                    out << DesktopCaptureSource{QStringLiteral("window:%1").arg(quint64(window)), name,
                                                DesktopCaptureSource::Type::window, x11Thumbnail(display, window, m_thumbnailSize)};
                }
            // Errors arrive asynchronously; the sync brings in outstanding ones while the guard
            // still ignores them. The inner block ends the guard before the display closes.
            XSync(display, False);
        }
        XCloseDisplay(display);
        return out;
    }

    // This default serves an updateSources that comes before the first getSources.
    QSize m_thumbnailSize{240, 160};
    QList<DesktopCaptureSource> m_known;
};

} // namespace

std::unique_ptr<DesktopCapturer> createDesktopCapturer() { return std::make_unique<X11DesktopCapturer>(); }

// The id "window:77" gives "ximagesrc xid=77" plus the fixed options; an id that does not parse
// gives an empty string.
QString screenCaptureElement(const QString &sourceId) {
    DesktopCaptureSource::Type type;
    quint64 number = 0;
    if (!parseCaptureSourceId(sourceId, type, number)) return {};
    // Damage tracking sends only changed areas and needs the extension on every server; whole
    // pictures are simpler and the encoder evens out the cost.
    if (type == DesktopCaptureSource::Type::screen)
        return QStringLiteral("ximagesrc screen-num=%1 use-damage=false show-pointer=true").arg(number);
    return QStringLiteral("ximagesrc xid=%1 use-damage=false show-pointer=true").arg(number);
}

} // namespace vintorra
