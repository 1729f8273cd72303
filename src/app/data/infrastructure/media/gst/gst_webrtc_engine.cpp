#include "data/infrastructure/media/gst/gst_webrtc_engine.h"

#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/mediasoup_client_base.h"

#include <QSysInfo>
#include <QUuid>

namespace vintorra::gstmedia {

namespace {

bool wants(const QJsonValue &value) { return !(value.isUndefined() || value.isNull() || value == QJsonValue(false)); }

// The device id a constraint asks for: "deviceId" as a text or as {"exact": text}.
QString deviceIdOf(const QJsonValue &constraint) {
    const QJsonValue id = constraint.toObject().value(QLatin1StringView("deviceId"));
    if (id.isString()) return id.toString();
    return id.toObject().value(QLatin1StringView("exact")).toString();
}

QString propertyText(GstDevice *device, const char *name) {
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
    ensureGstInitialised();
}

GstWebRtcEngine::~GstWebRtcEngine() = default;

QCoro::Task<MediaStreamPtr> GstWebRtcEngine::getUserMedia(QJsonObject constraints) {
    auto stream = std::make_shared<GstMediaStreamImpl>(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QJsonValue audio = constraints.value(QLatin1StringView("audio"));
    const QJsonValue video = constraints.value(QLatin1StringView("video"));
    if (!wants(audio) && !wants(video)) throw MediaEngineError(QStringLiteral("TypeError: neither audio nor video asked for"));
    if (wants(audio)) stream->append(GstLocalTrack::create(m_options, QStringLiteral("audio"), 0, 0, deviceIdOf(audio)));
    if (wants(video)) {
        const QJsonObject mandatory = video.toObject().value(QLatin1StringView("mandatory")).toObject();
        const int width = mandatory.value(QLatin1StringView("minWidth")).toInt(640);
        const int height = mandatory.value(QLatin1StringView("minHeight")).toInt(360);
        stream->append(GstLocalTrack::create(m_options, QStringLiteral("video"), width, height, deviceIdOf(video)));
    }
    co_return stream;
}

QCoro::Task<MediaStreamPtr> GstWebRtcEngine::getDisplayMedia(QJsonObject) {
    throw MediaEngineError(QStringLiteral("NotSupportedError: screen capture is not available here"));
    co_return MediaStreamPtr();
}

QCoro::Task<QList<MediaDeviceInfo>> GstWebRtcEngine::enumerateDevices() {
    QList<MediaDeviceInfo> out;
    if (m_options.testSources) {
        out << MediaDeviceInfo{QStringLiteral("test-microphone"), QStringLiteral("audioinput"), QStringLiteral("Test tone"), {}}
            << MediaDeviceInfo{QStringLiteral("test-camera"), QStringLiteral("videoinput"), QStringLiteral("Test picture"), {}};
    }
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *item = devices; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        const QString klass = QString::fromUtf8(gst_device_get_device_class(device));
        gchar *name = gst_device_get_display_name(device);
        QString id = propertyText(device, "node.name");
        if (id.isEmpty()) id = propertyText(device, "device.name");
        if (id.isEmpty()) id = propertyText(device, "api.v4l2.path");
        if (id.isEmpty()) id = propertyText(device, "device.path");
        const QString kind = klass.contains(QLatin1StringView("Video")) ? QStringLiteral("videoinput")
                             : klass.contains(QLatin1StringView("Sink")) ? QStringLiteral("audiooutput")
                                                                          : QStringLiteral("audioinput");
        out << MediaDeviceInfo{id, kind, QString::fromUtf8(name), {}};
        g_free(name);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    co_return out;
}

QCoro::Task<MediaStreamPtr> GstWebRtcEngine::createLocalMediaStream(QString id) {
    co_return std::make_shared<GstMediaStreamImpl>(id);
}

QCoro::Task<> GstWebRtcEngine::selectAudioOutput(QString deviceId) {
    // Remote sound plays through the sink the options name; a device of its own comes with the
    // device pickers.
    m_options.audioSink = deviceId.isEmpty() ? QStringLiteral("autoaudiosink") : QStringLiteral("pulsesink device=\"%1\"").arg(deviceId);
    co_return;
}

QCoro::Task<> GstWebRtcEngine::switchCamera(MediaTrackPtr) { co_return; }

QCoro::Task<> GstWebRtcEngine::setSpeakerphoneOn(bool) { co_return; }

std::unique_ptr<VideoRenderer> GstWebRtcEngine::createVideoRenderer() { return std::make_unique<GstVideoRenderer>(); }

QString GstWebRtcEngine::osName() const { return QSysInfo::productType(); }

QString GstWebRtcEngine::osVersion() const { return QSysInfo::productVersion(); }

} // namespace vintorra::gstmedia
