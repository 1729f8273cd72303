#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vintorra {

// A frame of a claimed type that does not hold what its type promises (no id, an empty key).
// Wrong JSON kinds fail as json::JsonTypeError; both reach the router, which logs and drops them.
class FrameDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One feature's reader of server events: it claims frame types, turns each frame of them into
// records or events of that feature, and hands them out as typed Qt signals. State holders (and,
// through a domain interface, use cases) subscribe to those signals; no one else reads the raw frame.
//
// A feature adds its decoder by registering it with the FrameRouter; the router itself never
// changes for a new feature. A decoder has no state of its own: it reads, signals, and forgets.
class FrameDecoder : public QObject {
    Q_OBJECT
public:
    // `name` names the feature in log lines; `frameTypes` are the "type" values it reads.
    FrameDecoder(QString name, QStringList frameTypes, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    const QStringList &frameTypes() const { return m_frameTypes; }

    // Reads one frame of a claimed type and emits what it holds. Throws (json::JsonTypeError,
    // FrameDecodeError) for a frame it cannot read, before emitting anything.
    virtual void decode(const QString &type, const QJsonObject &frame) = 0;
    // The connection behind the server-event stream failed with `error`; most decoders ignore it.
    virtual void streamFailed(const QString &error);

protected:
    // The frame's "payload" object; a missing, null or non-object payload fails.
    static QJsonObject payloadOf(const QJsonObject &frame);
    // A text that identifies the record: absent, null or empty fails (another kind fails as well).
    static QString requireId(const QJsonObject &payload, QLatin1StringView key);

private:
    QString m_name;
    QStringList m_frameTypes;
};

} // namespace vintorra
