/*
 * Turns constraint objects into local capture streams and keeps the picture of the machine's
 * devices current. A capture request is checked first, then its device id, size and voice
 * processing are read out of the JSON and handed to GstLocalTrack, whose track goes into a new
 * stream. Device changes take another path: a monitor started on a worker thread posts them to the
 * UI thread, guarded by the shared m_alive flag. The options are shared state, so an output chosen
 * later also applies to tracks made afterwards.
 */
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"

#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/mediasoup_client_base.h"
#include "platform/desktop_capture.h"

#include <QDebug>
#include <QSysInfo>
#include <QUuid>

namespace vintorra::gstmedia {

namespace {

// The size a shared screen is sent at; a screen of other proportions is bordered inside it.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// Absent, null and false mean "not asked for"; anything else asks, including an empty object, so
// {"audio": {}} captures with defaults.
bool wants(const QJsonValue &value) { return !(value.isUndefined() || value.isNull() || value == QJsonValue(false)); }

// The device id a constraint asks for: "deviceId" as a text or as {"exact": text}.
QString deviceIdOf(const QJsonValue &constraint) {
    // A plain `true` becomes an empty object here, so it ends as an empty id, as does a constraint
    // that names no device.
    const QJsonValue id = constraint.toObject().value(QLatin1StringView("deviceId"));
    if (id.isString()) return id.toString();
    return id.toObject().value(QLatin1StringView("exact")).toString();
}

// A processing switch of the audio constraint: a flag, or {"exact": flag} / {"ideal": flag}.
bool audioConstraintAsks(const QJsonValue &audio, QLatin1StringView name) {
    const QJsonValue value = audio.toObject().value(name);
    if (value.isBool()) return value.toBool();
    const QJsonObject shaped = value.toObject();
    // "exact" wins over "ideal" even when it is false: {"exact": false, "ideal": true} gives
    // false. With neither, the switch stays off.
    return shaped.value(QLatin1StringView("exact")).toBool(shaped.value(QLatin1StringView("ideal")).toBool());
}

GstAudioProcessing audioProcessingOf(const QJsonValue &audio) {
    // The order must match the fields of GstAudioProcessing, as the values are assigned by
    // position.
    return {audioConstraintAsks(audio, QLatin1StringView("echoCancellation")), audioConstraintAsks(audio, QLatin1StringView("noiseSuppression")),
            audioConstraintAsks(audio, QLatin1StringView("autoGainControl"))};
}

QString propertyText(GstDevice *device, const char *name) {
    // The structure is a copy owned by the caller, while the text inside it belongs to the
    // structure. It is therefore turned into a QString before the structure is freed. A device
    // without the property gives an empty text.
    GstStructure *props = gst_device_get_properties(device);
    QString out;
    if (props) {
        if (const gchar *value = gst_structure_get_string(props, name)) out = QString::fromUtf8(value);
        gst_structure_free(props);
    }
    return out;
}

} // namespace

GstWebRtcEngine::GstWebRtcEngine(GstMediaOptions options, QObject *parent)
    : WebRtcEngine(parent), m_options(std::move(options)) {
    // GStreamer has to be ready before the worker thread makes its monitor.
    ensureGstInitialised();
    m_watching = std::async(std::launch::async, [this] { watchDevices(); });
}

GstWebRtcEngine::~GstWebRtcEngine() {
    *m_alive = false;
    // The worker writes m_deviceMonitor and uses `this`, so it must have ended before the pointer
    // is read. The flag is cleared before that, so news still queued for the UI thread finds it
    // false and leaves the engine alone.
    m_watching.wait();
    if (!m_deviceMonitor) return;
    GstBus *bus = gst_device_monitor_get_bus(m_deviceMonitor);
    // Replacing the handler with null also runs its destroy function, which frees the DeviceWatch.
    // From here on, messages posted while the monitor stops no longer reach the engine.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_device_monitor_stop(m_deviceMonitor);
    gst_object_unref(m_deviceMonitor);
}

void GstWebRtcEngine::watchDevices() {
    m_deviceMonitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(m_deviceMonitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(m_deviceMonitor, "Audio/Sink", nullptr);
    gst_device_monitor_add_filter(m_deviceMonitor, "Video/Source", nullptr);
    // The monitor's messages come on its providers' threads: only the news goes to the UI thread.
    struct DeviceWatch {
        GstWebRtcEngine *engine;
        std::weak_ptr<bool> alive;
    };
    GstBus *bus = gst_device_monitor_get_bus(m_deviceMonitor);
    // Installed before the monitor starts, so no early message is missed. The bus owns the
    // DeviceWatch and frees it through the last argument.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_DEVICE_ADDED || type == GST_MESSAGE_DEVICE_REMOVED || type == GST_MESSAGE_DEVICE_CHANGED) {
                const auto *watch = static_cast<DeviceWatch *>(data);
                GstWebRtcEngine *engine = watch->engine;
                // Copied out of the watch because the posted call may run after the watch has been
                // freed.
                const std::weak_ptr<bool> alive = watch->alive;
                postToUiThread([engine, alive] {
                    if (const auto held = alive.lock(); held && *held) Q_EMIT engine->deviceChange();
                });
            }
            // A handler that answers GST_BUS_DROP has to release the message itself; nothing is
            // queued on the bus, which has no reader.
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        new DeviceWatch{this, m_alive}, [](gpointer data) { delete static_cast<DeviceWatch *>(data); });
    gst_object_unref(bus);
    // No provider (no sound server, no camera) is no failure: nothing comes and goes then.
    if (!gst_device_monitor_start(m_deviceMonitor))
        qDebug().noquote() << "🎧 [AUDIO_DIAG] no device provider: device changes are not reported";
}

QCoro::Task<MediaStreamPtr> GstWebRtcEngine::getUserMedia(QJsonObject constraints) {
    auto stream = std::make_shared<GstMediaStreamImpl>(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QJsonValue audio = constraints.value(QLatin1StringView("audio"));
    const QJsonValue video = constraints.value(QLatin1StringView("video"));
    // Refused before a device is opened.
    if (!wants(audio) && !wants(video)) throw MediaEngineError(QStringLiteral("TypeError: neither audio nor video asked for"));
    if (wants(audio))
        stream->append(GstLocalTrack::create(m_options, QStringLiteral("audio"), 0, 0, deviceIdOf(audio), audioProcessingOf(audio)));
    if (wants(video)) {
        const QJsonObject mandatory = video.toObject().value(QLatin1StringView("mandatory")).toObject();
        // Only whole JSON numbers count: `video: true` or a size given as text falls back to
        // 640x360.
        const int width = mandatory.value(QLatin1StringView("minWidth")).toInt(640);
        const int height = mandatory.value(QLatin1StringView("minHeight")).toInt(360);
        stream->append(GstLocalTrack::create(m_options, QStringLiteral("video"), width, height, deviceIdOf(video)));
    }
    co_return stream;
}

QCoro::Task<MediaStreamPtr> GstWebRtcEngine::getDisplayMedia(QJsonObject constraints) {
    const QJsonValue video = constraints.value(QLatin1StringView("video"));
    if (!wants(video)) throw MediaEngineError(QStringLiteral("TypeError: no video asked for"));
    // Without a named source there is no system picker to ask here: the first screen is shared.
    QString sourceId = deviceIdOf(video);
    if (sourceId.isEmpty()) sourceId = QStringLiteral("screen:0");
    // The id is resolved to a source element's description, which takes the camera's place in the
    // track. An empty description means that no such source exists.
    const QString element = screenCaptureElement(sourceId);
    if (element.isEmpty()) throw MediaEngineError(QStringLiteral("NotFoundError: no capture source ") + sourceId);
    auto stream = std::make_shared<GstMediaStreamImpl>(QUuid::createUuid().toString(QUuid::WithoutBraces));
    stream->append(GstLocalTrack::create(m_options, QStringLiteral("video"), kScreenWidth, kScreenHeight, sourceId, {}, element));
    co_return stream;
}

QCoro::Task<QList<MediaDeviceInfo>> GstWebRtcEngine::enumerateDevices() {
    QList<MediaDeviceInfo> out;
    if (m_options.testSources) {
        out << MediaDeviceInfo{QStringLiteral("test-microphone"), QStringLiteral("audioinput"), QStringLiteral("Test tone"), {}}
            << MediaDeviceInfo{QStringLiteral("test-camera"), QStringLiteral("videoinput"), QStringLiteral("Test picture"), {}}
            << MediaDeviceInfo{QString::fromLatin1(kSecondTestCamera), QStringLiteral("videoinput"), QStringLiteral("Second test picture"), {}};
    }
    // A monitor of its own for each call, since m_deviceMonitor may still be in the worker's
    // hands. It is never started; asking it for devices probes the providers once.
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *item = devices; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        const QString klass = QString::fromUtf8(gst_device_get_device_class(device));
        gchar *name = gst_device_get_display_name(device);
        // Which property names a device depends on its provider, so the first non-empty one is
        // used. A device with none of them is still listed, with an empty id.
        QString id = propertyText(device, "node.name");
        if (id.isEmpty()) id = propertyText(device, "device.name");
        if (id.isEmpty()) id = propertyText(device, "api.v4l2.path");
        if (id.isEmpty()) id = propertyText(device, "device.path");
        // "Video" is tested first, then "Sink": "Video/Source" is a videoinput, "Audio/Sink" an
        // audiooutput, and what is left, "Audio/Source", an audioinput.
        const QString kind = klass.contains(QLatin1StringView("Video")) ? QStringLiteral("videoinput")
                             : klass.contains(QLatin1StringView("Sink")) ? QStringLiteral("audiooutput")
                                                                          : QStringLiteral("audioinput");
        out << MediaDeviceInfo{id, kind, QString::fromUtf8(name), {}};
        g_free(name);
    }
    // The list and the reference it holds on each device belong to the caller.
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    co_return out;
}

QCoro::Task<MediaStreamPtr> GstWebRtcEngine::createLocalMediaStream(QString id) {
    co_return std::make_shared<GstMediaStreamImpl>(id);
}

QCoro::Task<> GstWebRtcEngine::selectAudioOutput(QString deviceId) {
    // The device id is a sound server's sink name; quotes would end the description's value early.
    const QString sink = deviceId.isEmpty() || deviceId == QLatin1StringView("default")
                             ? QStringLiteral("autoaudiosink")
                             : QStringLiteral("pulsesink device=\"%1\"").arg(QString(deviceId).remove(QLatin1Char('"')));
    // Kept for tracks made later; a playback that exists already is switched by the next line.
    m_options.audioSink = sink;
    if (m_options.audioOutput) m_options.audioOutput->select(sink);
    Q_EMIT audioOutputSelected(deviceId == QLatin1StringView("default") ? QString() : deviceId);
    co_return;
}

// Moves the track to the next listed camera, wrapping at the end. `track` is held by value, which
// keeps `camera` valid across the wait.
QCoro::Task<> GstWebRtcEngine::switchCamera(MediaTrackPtr track) {
    auto *camera = dynamic_cast<GstLocalTrack *>(track.get());
    if (!camera || camera->kind() != QLatin1StringView("video")) throw MediaEngineError(QStringLiteral("not a camera of this engine"));
    // Taken before the wait, because the engine may be gone when the coroutine resumes and its
    // members could not be read then. In that case the switch ends quietly.
    const std::weak_ptr<bool> alive = m_alive;
    const QList<MediaDeviceInfo> devices = co_await enumerateDevices();
    if (const auto held = alive.lock(); !held || !*held) co_return;
    // Checked after the wait, as the track can be stopped during it.
    if (camera->isStopped()) throw MediaEngineError(QStringLiteral("the camera was stopped"));
    QStringList cameras;
    for (const MediaDeviceInfo &device : devices)
        if (device.kind == QLatin1StringView("videoinput") && !device.deviceId.isEmpty()) cameras << device.deviceId;
    // The next camera after the one in use; the first one when the one in use is not listed
    // (the system's default camera).
    const qsizetype current = cameras.indexOf(camera->settings().deviceId);
    // A single camera is enough when it is not the one in use, as with an unlisted default.
    if (cameras.isEmpty() || (current >= 0 && cameras.size() == 1))
        throw MediaEngineError(QStringLiteral("there is no other camera"));
    // With three cameras and the last in use, (2 + 1) % 3 gives 0, the first. An unlisted one has
    // index -1, which also gives 0.
    const QString next = cameras.at((current + 1) % cameras.size());
    // The track stays: its tee, and what hangs below it (the producer's encoder), get the new pictures.
    camera->replaceSource(m_options, next);
}

QCoro::Task<> GstWebRtcEngine::setSpeakerphoneOn(bool) { co_return; }

std::unique_ptr<VideoRenderer> GstWebRtcEngine::createVideoRenderer() { return std::make_unique<GstVideoRenderer>(); }

// Appears as "os=" in the start trace of each call run through runMediaOperation.
QString GstWebRtcEngine::osName() const { return QSysInfo::productType(); }

QString GstWebRtcEngine::osVersion() const { return QSysInfo::productVersion(); }

} // namespace vintorra::gstmedia
