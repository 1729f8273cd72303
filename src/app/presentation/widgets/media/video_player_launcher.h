#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace vintorra {

// Opens the full-screen video player over the whole window (through the window's `FullScreenHost`),
// in C++ and as `FullScreenVideo` in QML. The player closes itself.
class VideoPlayerLauncher : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FullScreenVideo)
    QML_SINGLETON

public:
    using QObject::QObject;

    // A video file of a message: a failed address can be replaced by a fresh one of `fileId`.
    // Nothing opens without an address (false).
    static bool showFile(const QString &fileId, const QString &fileName, const QString &url);
    // A clip by its own address (no file id: a failure goes straight to the error view).
    static bool showClip(const QString &title, const QString &url) { return showFile({}, title, url); }

    Q_INVOKABLE bool show(const QString &fileId, const QString &fileName, const QString &url) {
        return showFile(fileId, fileName, url);
    }
    Q_INVOKABLE bool showUrl(const QString &title, const QString &url) { return showClip(title, url); }
};

} // namespace vintorra
