/*
 * Plays local sound files through a playbin pipeline and lists the audio outputs a player can be
 * pointed at. open() sets up the pipeline and then waits; the bus handler runs on the thread that
 * posts a message and forwards errors, end of stream and state changes to the UI thread, where
 * they settle that wait. The player and those forwarded calls share a State block, which the calls
 * hold only weakly, so one that arrives after the player is gone changes nothing. Device and sink
 * choices are read when open() builds the sink, so they must be set before it.
 */
#include "data/infrastructure/media/gst/gst_sound_player.h"

#include "core/utils/completer.h"
#include "data/infrastructure/media/gst/gst_support.h"

#include <QUrl>

#include <algorithm>

#include <stdexcept>

namespace vintorra {

namespace {

using gstmedia::postToUiThread;

// Returns an empty string when the device has no properties or the key is absent or not a string.
// The text is copied out first because it belongs to the structure freed below.
QString soundDeviceProperty(GstDevice *device, const char *key) {
    GstStructure *props = gst_device_get_properties(device);
    if (!props) return {};
    const gchar *value = gst_structure_get_string(props, key);
    QString out = value ? QString::fromUtf8(value) : QString();
    gst_structure_free(props);
    return out;
}

class GstSoundPlayer final : public SoundPlayer {
public:
    explicit GstSoundPlayer(QString sinkOverride) : m_sinkOverride(std::move(sinkOverride)) {
        gstmedia::ensureGstInitialised();
        m_playbin = gst_element_factory_make("playbin", nullptr);
        if (!m_playbin) throw std::runtime_error("playbin is not available");
        gstmedia::trackPipeline(m_playbin);
        GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_playbin));
        // The handler owns a heap-allocated weak pointer, which the destroy callback deletes when
        // the handler is replaced or the bus goes away.
        gst_bus_set_sync_handler(bus, &GstSoundPlayer::onBusMessage, new std::weak_ptr<State>(m_state),
                                 [](gpointer data) { delete static_cast<std::weak_ptr<State> *>(data); });
        gst_object_unref(bus);
    }
    ~GstSoundPlayer() override {
        GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_playbin));
        // The handler goes first, so messages from the shutdown below are no longer forwarded. The
        // pipeline must then reach NULL before its last reference is dropped.
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        // Ends the wait of an open() that is still pending.
        m_state->started.failWith(std::runtime_error("the player was closed"));
        gst_object_unref(m_playbin);
    }

    void setAudioDevice(const QString &name) override { m_device = name; }
    // Read at each end of stream, so a change during playback decides what happens at the next
    // one.
    void setLooping(bool looping) override { m_state->looping = looping; }
    void setVolumePercent(double percent) override {
        // playbin takes a linear factor: 50 becomes 0.5, and 250 is clamped to 200 and becomes
        // 2.0.
        g_object_set(m_playbin, "volume", std::clamp(percent, 0.0, 200.0) / 100.0, nullptr);
    }

    QCoro::Task<> open(QString path, std::optional<qint64> startMs, std::optional<qint64> endMs) override {
        GstElement *sink = makeSink();
        g_object_set(m_playbin, "audio-sink", sink, nullptr);
        // Only sound: a video branch would open a window for a file that carries a picture.
        g_object_set(m_playbin, "flags", 0x2 /* audio */, nullptr);
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        g_object_set(m_playbin, "uri", uri.constData(), nullptr);
        // The coroutine waits on its own copy, so it needs no member of the player once it is
        // suspended.
        Completer<bool> started = m_state->started;
        if (startMs || endMs) {
            gst_element_set_state(m_playbin, GST_STATE_PAUSED);
            // A missing start means the beginning: only an end of 5000 gives {0, 5000}. The
            // handler for PAUSED picks this up on the UI thread.
            m_state->segment = {startMs.value_or(0), endMs};
        }
        // With a fragment the pipeline stops at PAUSED, since the seek has to come before any
        // sound; the bus handler moves it on to PLAYING. Only an immediate refusal shows here,
        // later failures arrive as error messages.
        if (gst_element_set_state(m_playbin, startMs || endMs ? GST_STATE_PAUSED : GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw std::runtime_error("the sound cannot be played");
        co_await started.wait();
    }

    void stop() override {
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        // Going to NULL produces no end-of-stream message, so the flag is cleared by hand.
        m_state->playing = false;
        m_state->started.failWith(std::runtime_error("the sound was stopped"));
    }
    bool isPlaying() const override { return m_state->playing; }

private:
    struct State {
        Completer<bool> started;
        bool playing = false;
        bool looping = false;
        std::optional<std::pair<qint64, std::optional<qint64>>> segment;
    };

    // The override wins over the chosen device. Quotes are removed from the device name because it
    // stands inside a quoted value of the pipeline description: ab"c becomes device="abc".
    GstElement *makeSink() const {
        QString description = m_sinkOverride;
        if (description.isEmpty())
            description = m_device.isEmpty() || m_device == QLatin1StringView("auto")
                              ? QStringLiteral("autoaudiosink")
                              : QStringLiteral("pulsesink device=\"%1\"").arg(QString(m_device).remove(QLatin1Char('"')));
        return gstmedia::makeBin(description);
    }

    // On a streaming thread: only hands the news to the UI thread.
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer data) {
        readBusMessage(bus, message, data);
        // A dropped message is ours to release: kept, it would hold the playbin and its threads.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    static void readBusMessage(GstBus *, GstMessage *message, gpointer data) {
        // Copied, because the handler's own pointer may be deleted before the posted call runs.
        const std::weak_ptr<State> weak = *static_cast<std::weak_ptr<State> *>(data);
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("playback failed");
            if (error) g_error_free(error);
            postToUiThread([weak, text] {
                if (const auto state = weak.lock()) {
                    state->playing = false;
                    state->started.failWith(std::runtime_error(text.toStdString()));
                }
            });
        } else if (type == GST_MESSAGE_EOS) {
            // The message is released as soon as this returns, so the posted call needs its own
            // reference to the pipeline. It gives that back even when the player is gone.
            GstElement *playbin = GST_ELEMENT(gst_object_ref(GST_MESSAGE_SRC(message)));
            postToUiThread([weak, playbin] {
                if (const auto state = weak.lock()) {
                    // A flushing seek after the end plays the file again in the same pipeline.
                    const bool again = state->looping && state->playing &&
                                       gst_element_seek_simple(playbin, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
                    if (!again) state->playing = false;
                }
                gst_object_unref(playbin);
            });
        } else if (type == GST_MESSAGE_STATE_CHANGED) {
            GstState oldState, newState, pending;
            gst_message_parse_state_changed(message, &oldState, &newState, &pending);
            GstElement *playbin = GST_ELEMENT(GST_MESSAGE_SRC(message));
            // Elements inside the pipeline report their state changes too; only the pipeline's own
            // count.
            if (!GST_IS_PIPELINE(playbin)) return;
            gst_object_ref(playbin);
            postToUiThread([weak, newState, playbin] {
                const auto state = weak.lock();
                if (state && newState == GST_STATE_PAUSED && state->segment) {
                    // Paused with a fragment to play: seek to it, then play.
                    const auto [start, end] = *state->segment;
                    // Cleared before seeking, because the flushing seek makes the pipeline settle
                    // in PAUSED again and that must not start another seek.
                    state->segment.reset();
                    // Milliseconds become nanoseconds, so a start of 1500 is 1500000000. Without
                    // an end the stop position is left alone and the file plays out.
                    gst_element_seek(playbin, 1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                     GST_SEEK_TYPE_SET, start * GST_MSECOND, end ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                                     end ? *end * GST_MSECOND : GST_CLOCK_TIME_NONE);
                    gst_element_set_state(playbin, GST_STATE_PLAYING);
                } else if (state && newState == GST_STATE_PLAYING) {
                    state->playing = true;
                    // This is what lets open() return: the pipeline has really reached PLAYING,
                    // not merely been asked to.
                    state->started.complete(true);
                }
                gst_object_unref(playbin);
            });
        }
    }

    QString m_sinkOverride;
    QString m_device;
    GstElement *m_playbin = nullptr;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class GstSoundPlayerFactory final : public SoundPlayerFactory {
public:
    explicit GstSoundPlayerFactory(QString sinkOverride) : m_sinkOverride(std::move(sinkOverride)) {}

    std::unique_ptr<SoundPlayer> create() override { return std::make_unique<GstSoundPlayer>(m_sinkOverride); }

    QList<SoundPlayerDevice> devices() override {
        gstmedia::ensureGstInitialised();
        // "auto" is the name makeSink() turns into autoaudiosink.
        QList<SoundPlayerDevice> out{{QStringLiteral("auto"), QStringLiteral("Default output")}};
        GstDeviceMonitor *monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
        // The monitor is not started, so this call probes the devices once. The list and a
        // reference to each device are the caller's to release.
        GList *devices = gst_device_monitor_get_devices(monitor);
        for (GList *item = devices; item; item = item->next) {
            GstDevice *device = GST_DEVICE(item->data);
            QString name = soundDeviceProperty(device, "node.name");
            // The fallback serves devices that carry no node.name; with neither property the entry
            // keeps an empty name.
            if (name.isEmpty()) name = soundDeviceProperty(device, "device.name");
            gchar *display = gst_device_get_display_name(device);
            out << SoundPlayerDevice{name, QString::fromUtf8(display)};
            g_free(display);
        }
        g_list_free_full(devices, gst_object_unref);
        gst_object_unref(monitor);
        return out;
    }

private:
    QString m_sinkOverride;
};

} // namespace

// The override is handed to each player the factory creates and does not affect the device list.
std::unique_ptr<SoundPlayerFactory> createGstSoundPlayerFactory(const QString &sinkOverride) {
    return std::make_unique<GstSoundPlayerFactory>(sinkOverride);
}

} // namespace vintorra
