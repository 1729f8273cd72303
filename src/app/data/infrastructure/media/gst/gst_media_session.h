#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

#include <gst/gst.h>

namespace vintorra::gstmedia {

// Where the remote sound of calls plays: one choice shared by the engine, which changes it, and the
// receiving transports, whose sound tracks follow it, also while they play.
class GstAudioOutput : public QObject {
    Q_OBJECT
public:
    explicit GstAudioOutput(QString sink) : m_sink(std::move(sink)) {}
    // A bin description of the sink ("autoaudiosink", "pulsesink device=…").
    const QString &sink() const { return m_sink; }
    void select(const QString &sink) {
        if (sink == m_sink) return;
        m_sink = sink;
        Q_EMIT selected(m_sink);
    }

Q_SIGNALS:
    void selected(const QString &sink);

private:
    QString m_sink;
};

// The test sources' second camera: the test picture over `secondTestPictureRgb`.
inline constexpr const char *kSecondTestCamera = "test-camera-2";

// How the GStreamer engine captures and plays: real devices, or generated test media (a sine tone
// and a moving picture) for tests and benchmarks; where remote sound goes; which local addresses
// ICE may use (loopback only in tests).
struct GstMediaOptions {
    bool testSources = false;
    double testToneHz = 440.0;
    quint32 testPictureRgb = 0x2a6fdb;  // the test picture's background
    quint32 secondTestPictureRgb = 0xe0892b;  // the second test camera's
    QString audioSink = QStringLiteral("autoaudiosink");
    // The chosen output, shared by every copy of these options; `audioSink` when not set.
    std::shared_ptr<GstAudioOutput> audioOutput;
    QStringList iceLocalAddresses;
    int jitterLatencyMs = 100;
};

// The one pipeline a call's media lives in: local captures, both webrtcbins, encoders and
// decoders. It exists while anything uses it (tracks, transports) and is stopped and released
// with the last user. Bus messages are read by a sync handler on GStreamer's threads and handed to
// the UI thread; "level" measurements are kept per element name.
class GstMediaSession : public std::enable_shared_from_this<GstMediaSession> {
public:
    // The running session, or a new one.
    static std::shared_ptr<GstMediaSession> acquire();
    ~GstMediaSession();

    GstElement *pipeline() const { return m_pipeline; }
    // Adds a bin or element and brings it to the pipeline's state.
    void add(GstElement *element);
    // Stops an element and takes it out of the pipeline.
    void remove(GstElement *element);
    // The same off the UI thread, for an element whose streaming thread may be held downstream
    // (webrtcbin keeps a transport's first buffers until its encryption is up, which a dead transport
    // never brings): stopping it waits for that thread, and only the transport's closing frees it.
    void removeAside(GstElement *element);
    // The last level of a "level" element, as a linear value 0..1 (RMS of the loudest channel).
    double lastLevel(const QString &elementName) const { return m_levels.value(elementName, 0.0); }
    QString uniqueName(const QString &prefix);

private:
    GstMediaSession();
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer data);

    GstElement *m_pipeline = nullptr;
    QHash<QString, double> m_levels;
    int m_counter = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace vintorra::gstmedia
