#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

#include <gst/gst.h>

#include "core/utils/completer.h"

#include <qcoro/qcorotask.h>

namespace vintorra::gstmedia {

// Makes sure GStreamer is initialised (once per process).
void ensureGstInitialised();

// Runs `fn` on the UI thread in a later turn of its event loop. Every callback GStreamer makes on
// one of its streaming threads comes back this way; nothing of ours is touched on those threads.
void postToUiThread(std::function<void()> fn);

// A GstStructure as a map of plain values (numbers, texts, booleans; nested structures skipped).
QVariantMap structureToMap(const GstStructure *structure);

// The live pipelines this process made for calls; a teardown brings it back to 0.
int livePipelineCount();
// Counts a pipeline for livePipelineCount until it is finalised.
void trackPipeline(GstElement *pipeline);

// Runs a webrtcbin action that answers through a GstPromise and waits for the reply on the UI
// thread: `start` emits the action with the given promise. Fails when the promise is interrupted
// or its reply carries an "error". The reply arrives through a later turn of the event loop; an
// owner that can stop waiting sooner (a closing transport) passes `answer` and fails it itself, and
// a reply that comes after that is dropped.
QCoro::Task<GstStructure *> awaitPromise(std::function<void(GstPromise *)> start,
                                         Completer<GstStructure *> answer = Completer<GstStructure *>());

// A parsed bin ("a ! b ! c") with ghost pads for its unlinked ends; throws on a bad description.
GstElement *makeBin(const QString &description);

// Every element of our pipelines holds a strong reference; this releases one on scope exit.
struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object) gst_object_unref(object);
    }
};

} // namespace vintorra::gstmedia
