#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What can be shared: a whole screen or one window. The id names it to the capture
// ("screen:<n>", "window:<id>"); the thumbnail is an encoded picture, empty when none was taken.
struct DesktopCaptureSource {
    enum class Type { screen, window };
    QString id;
    QString name;
    Type type = Type::window;
    QByteArray thumbnail;
    bool operator==(const DesktopCaptureSource &other) const = default;
};

// The operating system's list of screens and windows for a screen share. `getSources` lists them
// with thumbnails of about the given size; `updateSources` lists again and reports the difference
// through the signals (a source added, a source gone, a changed thumbnail).
class DesktopCapturer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopCapturer() override = default;

    virtual QCoro::Task<QList<DesktopCaptureSource>> getSources(QSize thumbnailSize) = 0;
    virtual QCoro::Task<> updateSources() = 0;

Q_SIGNALS:
    void sourceAdded(const vintorra::DesktopCaptureSource &source);
    void sourceRemoved(const vintorra::DesktopCaptureSource &source);
    void thumbnailChanged(const vintorra::DesktopCaptureSource &source);
};

} // namespace vintorra
