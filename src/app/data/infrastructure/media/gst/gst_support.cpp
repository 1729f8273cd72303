/*
 * Connects GStreamer's threads and C types to the Qt side of the media engine. A promise's answer
 * is copied on the thread that settles it, then posted to the UI thread, where it completes the
 * Completer a coroutine waits on. Every way a promise can end, even being dropped unanswered, is
 * turned into a result or a MediaEngineError. The rest starts GStreamer once, flattens structures,
 * parses bins and counts live pipelines.
 */
#include "data/infrastructure/media/gst/gst_support.h"

#include "data/infrastructure/media/mediasoup_client_base.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>

namespace vintorra::gstmedia {

namespace {

// Atomic because the count drops on whichever thread releases a pipeline's last reference.
std::atomic<int> g_livePipelines{0};

void pipelineFinalised(gpointer, GObject *) { --g_livePipelines; }

// Owned by the promise and deleted by its destroy notify; `settled` tells that notify whether the
// change callback has already taken charge of the answer.
struct PromiseState {
    Completer<GstStructure *> answer;
    std::atomic<bool> settled{false};
};

void postInterrupted(Completer<GstStructure *> answer) {
    postToUiThread([answer]() mutable { answer.failWith(MediaEngineError(QStringLiteral("the operation was interrupted"))); });
}

} // namespace

void ensureGstInitialised() {
    // A function-local static is initialised once even when threads race here, and later calls
    // skip gst_init.
    static const bool done = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    Q_UNUSED(done);
}

void postToUiThread(std::function<void()> fn) {
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to, so `fn` is dropped and
    // never runs.
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

QVariantMap structureToMap(const GstStructure *structure) {
    QVariantMap out;
    if (!structure) return out;
    const int n = gst_structure_n_fields(structure);
    for (int i = 0; i < n; ++i) {
        const gchar *name = gst_structure_nth_field_name(structure, i);
        const GValue *value = gst_structure_get_value(structure, name);
        const QString key = QString::fromUtf8(name);
        switch (G_VALUE_TYPE(value)) {
        case G_TYPE_INT: out.insert(key, g_value_get_int(value)); break;
        case G_TYPE_UINT: out.insert(key, g_value_get_uint(value)); break;
        case G_TYPE_INT64: out.insert(key, qint64(g_value_get_int64(value))); break;
        case G_TYPE_UINT64: out.insert(key, quint64(g_value_get_uint64(value))); break;
        case G_TYPE_DOUBLE: out.insert(key, g_value_get_double(value)); break;
        case G_TYPE_FLOAT: out.insert(key, double(g_value_get_float(value))); break;
        case G_TYPE_BOOLEAN: out.insert(key, bool(g_value_get_boolean(value))); break;
        case G_TYPE_STRING: out.insert(key, QString::fromUtf8(g_value_get_string(value))); break;
        default:
            // Each registered enum has a GType of its own, so no case label can match it; it is
            // stored as its number, which is how a statistics entry's "type" reaches
            // webrtcStatType.
            if (G_VALUE_HOLDS_ENUM(value)) out.insert(key, g_value_get_enum(value));
            break;
        }
    }
    return out;
}

int livePipelineCount() { return g_livePipelines.load(); }

void trackPipeline(GstElement *pipeline) {
    ++g_livePipelines;
    // The weak reference does not keep the pipeline alive; it only reports its end, so each call
    // here is matched by one decrement.
    g_object_weak_ref(G_OBJECT(pipeline), pipelineFinalised, nullptr);
}

QCoro::Task<GstStructure *> awaitPromise(std::function<void(GstPromise *)> start, Completer<GstStructure *> answer) {
    auto *state = new PromiseState{answer};
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *state = static_cast<PromiseState *>(data);
            const GstPromiseResult result = gst_promise_wait(promise);
            const GstStructure *reply = result == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
            // The reply belongs to the promise and may go with it before the UI thread gets its
            // turn, so a copy travels instead.
            GstStructure *copy = reply ? gst_structure_copy(reply) : nullptr;
            Completer<GstStructure *> answer = state->answer;
            // Set before either branch posts, so the destroy notify does not fail the same answer
            // a second time.
            state->settled = true;
            if (result != GST_PROMISE_RESULT_REPLIED) {
                postInterrupted(answer);
                return;
            }
            // From here the lambda owns `copy`: it is freed on an error or when nobody waits any
            // more, and otherwise passes to the waiter, who may receive null.
            postToUiThread([answer, copy]() mutable {
                // Setting a description succeeds with an empty reply.
                if (copy && gst_structure_has_field(copy, "error")) {
                    GError *error = nullptr;
                    gst_structure_get(copy, "error", G_TYPE_ERROR, &error, nullptr);
                    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
                    if (error) g_error_free(error);
                    gst_structure_free(copy);
                    answer.failWith(MediaEngineError(text));
                    return;
                }
                // Its waiter may have been let go already (its transport closed).
                if (!answer.complete(copy) && copy) gst_structure_free(copy);
            });
        },
        state, [](gpointer data) {
            // A promise dropped unanswered (its element went away) must not leave the caller waiting
            // forever, holding what it holds.
            auto *state = static_cast<PromiseState *>(data);
            if (!state->settled) postInterrupted(state->answer);
            delete state;
        });
    start(promise);
    // Drops this function's own reference; whoever answers must hold another, and `state` lives
    // until the last one goes.
    gst_promise_unref(promise);
    co_return co_await answer.wait();
}

GstElement *makeBin(const QString &description) {
    GError *error = nullptr;
    // TRUE makes ghost pads for the unlinked ends. The bin comes back with a floating reference,
    // which the caller sinks.
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
        if (error) g_error_free(error);
        throw MediaEngineError(QStringLiteral("cannot build \"%1\": %2").arg(description, text));
    }
    // The parser can return a bin and still set an error for a problem it got past; the bin is
    // kept and the error freed.
    if (error) g_error_free(error);
    return bin;
}

} // namespace vintorra::gstmedia
