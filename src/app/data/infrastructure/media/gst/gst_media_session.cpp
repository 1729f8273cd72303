/*
 * Runs the single pipeline that a call's media elements are added to and taken from. Users share
 * it through acquire(), and the last one to let go stops it. Messages from its elements arrive on
 * GStreamer's threads, where a handler reduces them to plain values and posts those to the UI
 * thread: levels go into a table by element name, errors and warnings into the log.
 */
#include "data/infrastructure/media/gst/gst_media_session.h"

#include "data/infrastructure/media/gst/gst_support.h"

#include <QDebug>

#include <cmath>

namespace vintorra::gstmedia {

namespace {
// Weak, so that this entry does not keep the session running after its last user. No lock guards
// it, so acquire() belongs on one thread.
std::weak_ptr<GstMediaSession> g_current;
} // namespace

std::shared_ptr<GstMediaSession> GstMediaSession::acquire() {
    if (auto current = g_current.lock()) return current;
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<GstMediaSession> session(new GstMediaSession());
    g_current = session;
    return session;
}

GstMediaSession::GstMediaSession() : m_alive(std::make_shared<bool>(true)) {
    ensureGstInitialised();
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("vintorra-call")));
    trackPipeline(m_pipeline);
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    // The handler gets a weak view of the session; it only copies values and posts them.
    gst_bus_set_sync_handler(
        bus, &GstMediaSession::onBusMessage, new std::pair<GstMediaSession *, std::weak_ptr<bool>>(this, m_alive),
        [](gpointer data) { delete static_cast<std::pair<GstMediaSession *, std::weak_ptr<bool>> *>(data); });
    gst_object_unref(bus);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

GstMediaSession::~GstMediaSession() {
    *m_alive = false;
    // Posts still queued for the UI thread now find the flag gone and leave the level table alone.
    m_alive.reset();
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

GstBusSyncReply GstMediaSession::onBusMessage(GstBus *, GstMessage *message, gpointer data) {
    auto *target = static_cast<std::pair<GstMediaSession *, std::weak_ptr<bool>> *>(data);
    const GstStructure *s = gst_message_get_structure(message);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT && s && gst_structure_has_name(s, "level")) {
        const GValue *rms = gst_structure_get_value(s, "rms");
        // The readings are decibels. The loudest channel is made linear as 10^(dB/20), so -20 dB
        // gives 0.1 and 0 dB gives 1; with no channel values the floor gives about 10^-35, in
        // effect zero.
        double loudest = -700.0;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the level element still posts a GValueArray
        if (rms && G_VALUE_HOLDS(rms, g_value_array_get_type())) {
            GValueArray *channels = static_cast<GValueArray *>(g_value_get_boxed(rms));
            for (guint i = 0; channels && i < channels->n_values; ++i)
                loudest = std::max(loudest, g_value_get_double(g_value_array_get_nth(channels, i)));
        } else if (rms && GST_VALUE_HOLDS_LIST(rms)) {
            for (guint i = 0; i < gst_value_list_get_size(rms); ++i)
                loudest = std::max(loudest, g_value_get_double(gst_value_list_get_value(rms, i)));
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
        const double linear = std::clamp(std::pow(10.0, loudest / 20.0), 0.0, 1.0);
        const QString name = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
        // Copied out because `target` belongs to the handler and is deleted with it, possibly
        // before the post runs.
        GstMediaSession *session = target->first;
        const std::weak_ptr<bool> alive = target->second;
        // The table is written on the UI thread only, so it needs no lock.
        postToUiThread([session, alive, name, linear] {
            if (auto a = alive.lock(); a && *a) session->m_levels.insert(name, linear);
        });
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) gst_message_parse_error(message, &error, &debug);
        else gst_message_parse_warning(message, &error, &debug);
        const QString text = QStringLiteral("%1: %2 (%3)")
                                 .arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                      error ? QString::fromUtf8(error->message) : QString(), QString::fromUtf8(debug ? debug : ""));
        if (error) g_error_free(error);
        g_free(debug);
        postToUiThread([text] { qWarning().noquote() << "GStreamer:" << text; });
    }
    // A sync handler that drops a message owns it: kept, every message would hold its element (and
    // the pipeline) alive, with the element's threads.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void GstMediaSession::add(GstElement *element) {
    // Adding does not change the element's state; GstPlayback brings its bin up afterwards with
    // gst_element_sync_state_with_parent.
    gst_bin_add(GST_BIN(m_pipeline), element);
}

void GstMediaSession::remove(GstElement *element) {
    // Locked first, so a state change of the pipeline cannot start the element again between the
    // stop and the removal.
    gst_element_set_locked_state(element, TRUE);
    gst_element_set_state(element, GST_STATE_NULL);
    // This gives up the pipeline's reference, so a caller that still needs the element must hold
    // its own.
    gst_bin_remove(GST_BIN(m_pipeline), element);
}

void GstMediaSession::removeAside(GstElement *element) {
    // The call returns before the element is out; until then it still sits in the pipeline, locked
    // against its state changes.
    gst_element_set_locked_state(element, TRUE);
    // GStreamer's own thread keeps the element until it is out; the pipeline is held until then too.
    gst_element_call_async(
        element,
        [](GstElement *stopping, gpointer pipeline) {
            gst_element_set_state(stopping, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(pipeline), stopping);
        },
        gst_object_ref(m_pipeline), [](gpointer pipeline) { gst_object_unref(pipeline); });
}

// One counter serves all prefixes: "playback-mix" and then "playback-output" on a new session give
// "playback-mix-1" and "playback-output-2".
QString GstMediaSession::uniqueName(const QString &prefix) { return QStringLiteral("%1-%2").arg(prefix).arg(++m_counter); }

} // namespace vintorra::gstmedia
