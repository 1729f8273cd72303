/*
 * Measures and cuts audio files with GStreamer. The duration and waveform calls each run a whole
 * decoding pass on a worker thread, which returns a frame count, a rate and block peaks. The trim
 * call decodes in one pipeline and pushes the chosen frames into a second one that encodes them.
 * Both kinds of pass take their samples through the same pull loop, which reads the bus for errors
 * when no sample comes. The worker functions turn exceptions into an error text in their result,
 * and the coroutines throw that text again for their caller.
 */
#include "data/infrastructure/media/gst/gst_audio_decoder.h"

#include "data/infrastructure/media/gst/gst_support.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <qcoro/qcorofuture.h>

namespace vintorra {

namespace {

// Peaks are kept per block of this many frames, so a long file costs a few kilobytes, not its samples.
constexpr int kDecoderPeakBlockFrames = 256;
// How long one wait for a decoded buffer or the end of an encode may take before the bus is read
// again for an error.
constexpr GstClockTime kDecoderPollInterval = 100 * GST_MSECOND;
// A decoder that neither ends nor fails within this is given up.
constexpr GstClockTime kDecoderGiveUpAfter = 120 * GST_SECOND;

// When `error` is empty, `rate` is above zero; durationMs divides by it on the strength of that.
struct DecodedSummary {
    qint64 frames = 0;
    int rate = 0;
    // One peak per started block: 600 frames give three values, the last covering only 88 frames.
    QList<float> blockPeaks;
    QString error;
};

// `path` is filled in only after the encoder has finished, so it stays empty on failure.
struct TrimOutcome {
    QString path;
    QString error;
};

// A parsed pipeline, stopped and released on scope exit.
class DecoderPipeline {
public:
    explicit DecoderPipeline(const char *description) {
        gstmedia::ensureGstInitialised();
        GError *error = nullptr;
        m_pipeline = gst_parse_launch(description, &error);
        if (error) {
            const QString text = QString::fromUtf8(error->message);
            g_error_free(error);
            // The parser can return a pipeline along with an error. A constructor that throws
            // never reaches its destructor, so that pipeline has to be released here.
            if (m_pipeline) gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
            throw std::runtime_error(text.toStdString());
        }
    }
    ~DecoderPipeline() {
        if (!m_pipeline) return;
        // An element must be back in the NULL state before its last reference goes; this also ends
        // its streaming threads.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    // A copy would stop and release the same pipeline a second time.
    DecoderPipeline(const DecoderPipeline &) = delete;
    DecoderPipeline &operator=(const DecoderPipeline &) = delete;

    // The named element, owned by the pipeline.
    GstElement *element(const char *name) const {
        GstElement *found = gst_bin_get_by_name(GST_BIN(m_pipeline), name);
        if (found) gst_object_unref(found);
        return found;
    }
    // Paths go in as a property, never into the description, so no file name can change the pipeline.
    void setLocation(const char *name, const QString &path) const {
        // Call this before play(): the file elements open their location when the pipeline starts.
        g_object_set(element(name), "location", QFile::encodeName(path).constData(), nullptr);
    }
    void play() const {
        // Only an immediate refusal shows here. The start usually completes on other threads, so
        // an unreadable or unknown format turns up later as an error on the bus.
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw std::runtime_error("the audio pipeline cannot start");
    }
    // The text of an error the pipeline posted, or empty; waits up to `timeout` for one.
    QString takeError(GstClockTime timeout = 0) const {
        GstBus *bus = gst_element_get_bus(m_pipeline);
        // The filtered pop throws away the messages it skips, an end of stream among them, so
        // awaitEnd() could miss the end if this ran before it on the same pipeline.
        GstMessage *message = gst_bus_timed_pop_filtered(bus, timeout, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (!message) return {};
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("audio decoding failed");
        if (error) g_error_free(error);
        gst_message_unref(message);
        return text;
    }
    // Waits for the end of the stream; the error text when one came first.
    QString awaitEnd() const {
        GstBus *bus = gst_element_get_bus(m_pipeline);
        // The pipeline posts its end of stream only once its sink has received it, which is after
        // the muxer has completed the file.
        GstMessage *message = gst_bus_timed_pop_filtered(bus, kDecoderGiveUpAfter,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        gst_object_unref(bus);
        if (!message) return QStringLiteral("the audio encoder did not finish");
        QString text;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            text = error ? QString::fromUtf8(error->message) : QStringLiteral("audio encoding failed");
            if (error) g_error_free(error);
        }
        gst_message_unref(message);
        return text;
    }

private:
    GstElement *m_pipeline = nullptr;
};

// Pulls the decoded samples of `sink` one by one into `take`, until the stream ends or `take`
// returns false. Throws with the pipeline's error text when decoding fails.
template <typename Take>
void pullDecoded(const DecoderPipeline &pipeline, GstAppSink *sink, Take take) {
    GstClockTime waited = 0;
    for (;;) {
        GstSample *sample = gst_app_sink_try_pull_sample(sink, kDecoderPollInterval);
        // No sample means either the end of the stream or a poll that ran out, so the end is
        // checked first, then the bus, and only then is the time counted as waiting.
        if (!sample) {
            if (gst_app_sink_is_eos(sink)) return;
            const QString error = pipeline.takeError();
            if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
            waited += kDecoderPollInterval;
            if (waited > kDecoderGiveUpAfter) throw std::runtime_error("the audio decoder stalled");
            continue;
        }
        // The limit is on waiting without a break, not on the whole decoding, so a long file may
        // take more than 120 seconds as long as samples keep coming.
        waited = 0;
        const bool more = take(sample);
        gst_sample_unref(sample);
        if (!more) return;
    }
}

// Gives 0 when the sample has no caps or they name no rate; the callers take that as a file
// without audio.
int sampleRate(GstSample *sample) {
    int rate = 0;
    if (GstCaps *caps = gst_sample_get_caps(sample)) gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
    return rate;
}

int sampleChannels(GstSample *sample) {
    int channels = 0;
    if (GstCaps *caps = gst_sample_get_caps(sample)) gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels);
    return channels;
}

// One pass over the whole file as mono floats: its exact length in frames and its block peaks.
DecodedSummary summarise(const QString &path) {
    DecodedSummary summary;
    try {
        if (!QFile::exists(path)) throw std::runtime_error("the file does not exist");
        // With one channel each float is one frame, so counting floats counts frames. `sync=false`
        // lets the sink hand samples over as fast as they are decoded instead of at playing speed.
        DecoderPipeline pipeline("filesrc name=source ! decodebin ! audioconvert ! "
                                 "audio/x-raw,format=F32LE,layout=interleaved,channels=1 ! appsink name=sink sync=false");
        pipeline.setLocation("source", path);
        pipeline.play();
        // These two live outside the callback because buffers do not end on block borders: a block
        // begun in one buffer is completed by the next.
        float blockPeak = 0.0f;
        int blockFrames = 0;
        pullDecoded(pipeline, GST_APP_SINK(pipeline.element("sink")), [&](GstSample *sample) {
            if (summary.rate == 0) summary.rate = sampleRate(sample);
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return true;
            const qint64 count = qint64(map.size / sizeof(float));
            for (qint64 i = 0; i < count; ++i) {
                float value = 0.0f;
                // Copying the bytes makes no assumption about how the mapped memory is aligned.
                std::memcpy(&value, map.data + i * sizeof(float), sizeof(float));
                blockPeak = std::max(blockPeak, std::fabs(value));
                if (++blockFrames == kDecoderPeakBlockFrames) {
                    summary.blockPeaks.append(blockPeak);
                    blockPeak = 0.0f;
                    blockFrames = 0;
                }
            }
            summary.frames += count;
            gst_buffer_unmap(buffer, &map);
            return true;
        });
        // The frames after the last full block still get a peak, so a file shorter than one block
        // has a waveform too.
        if (blockFrames > 0) summary.blockPeaks.append(blockPeak);
        // The rate is still zero when the stream ended without any sample that named one.
        if (summary.rate <= 0) throw std::runtime_error("the file holds no audio");
    } catch (const std::exception &e) {
        summary.error = QString::fromUtf8(e.what());
    }
    return summary;
}

// Spreads the blocks over the points and keeps the highest peak of each share. Ten blocks on four
// points are split as 0-1, 2-4, 5-6 and 7-9.
QList<double> waveformOf(const QList<float> &peaks, int points) {
    QList<double> out(std::max(points, 0), 0.0);
    const qint64 blocks = peaks.size();
    if (blocks == 0) return out;
    for (int i = 0; i < points; ++i) {
        const qint64 from = std::min(blocks - 1, i * blocks / points);
        // Each point reads at least one block even when there are more points than blocks: with
        // three blocks on six points, points 0 and 1 both show block 0.
        const qint64 to = std::clamp((i + 1) * blocks / points, from + 1, blocks);
        float peak = 0.0f;
        for (qint64 b = from; b < to; ++b) peak = std::max(peak, peaks[b]);
        out[i] = peak;
    }
    const double loudest = *std::max_element(out.cbegin(), out.cend());
    // Scales the loudest point to 1, so 0.2 and 0.5 become 0.4 and 1.0. Pure silence is left at
    // zero, as there is nothing to divide by.
    if (loudest > 0.0)
        for (double &value : out) value /= loudest;
    return out;
}

// Decodes the input and feeds the frames of [startMs, endMs) to an AAC encoder, with timestamps
// from 0, so the written file holds only the fragment.
TrimOutcome trimFile(const QString &input, const QString &output, qint64 startMs, qint64 endMs) {
    TrimOutcome outcome;
    try {
        if (!QFile::exists(input)) throw std::runtime_error("the file does not exist");
        // Rate and channel count are left open here, so they stay those of the source and are read
        // from the first sample.
        DecoderPipeline decode("filesrc name=source ! decodebin ! audioconvert ! "
                               "audio/x-raw,format=S16LE,layout=interleaved ! appsink name=sink sync=false");
        // `format=time` makes the source count in time, which the timestamps set on each pushed
        // buffer rely on.
        DecoderPipeline encode("appsrc name=feed format=time ! audioconvert ! audioresample ! voaacenc ! mp4mux ! "
                               "filesink name=target");
        decode.setLocation("source", input);
        encode.setLocation("target", output);
        GstAppSrc *feed = GST_APP_SRC(encode.element("feed"));
        decode.play();
        qint64 position = 0;  // frames decoded so far
        qint64 written = 0;   // frames fed to the encoder
        qint64 startFrame = -1;
        qint64 endFrame = -1;
        int rate = 0;
        pullDecoded(decode, GST_APP_SINK(decode.element("sink")), [&](GstSample *sample) {
            // The rate is known only once a sample is there, so the bounds are worked out now: 500
            // to 1500 ms at 48000 Hz are frames 24000 to 72000. The encoder gets its caps before
            // it starts, and does not start at all for a file without audio.
            if (rate == 0) {
                rate = sampleRate(sample);
                if (rate <= 0 || sampleChannels(sample) <= 0) throw std::runtime_error("the file holds no audio");
                startFrame = startMs * rate / 1000;
                endFrame = endMs * rate / 1000;
                g_object_set(feed, "caps", gst_sample_get_caps(sample), nullptr);
                encode.play();
            }
            // Two bytes for each S16 sample, times the channels.
            const qint64 frameBytes = qint64(sampleChannels(sample)) * 2;
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            const qint64 frames = buffer ? qint64(gst_buffer_get_size(buffer)) / frameBytes : 0;
            // The part of this buffer inside the fragment. With bounds 24000 and 72000, a buffer
            // of 1024 frames at position 23552 gives 24000 to 24576: its first 448 frames are
            // skipped and 576 are fed.
            const qint64 from = std::max(position, startFrame);
            const qint64 to = std::min(position + frames, endFrame);
            if (to > from) {
                GstBuffer *part = gst_buffer_copy_region(buffer, GST_BUFFER_COPY_MEMORY, gsize((from - position) * frameBytes),
                                                         gsize((to - from) * frameBytes));
                // Only the memory was copied, not the source's times. Counting from the frames
                // already written makes the first part start at 0 and each next one follow without
                // a gap.
                GST_BUFFER_PTS(part) = gst_util_uint64_scale(written, GST_SECOND, rate);
                GST_BUFFER_DURATION(part) = gst_util_uint64_scale(to - from, GST_SECOND, rate);
                written += to - from;
                // The push takes over `part`, also when it is refused, so it is not released here.
                if (gst_app_src_push_buffer(feed, part) != GST_FLOW_OK) {
                    const QString error = encode.takeError();
                    throw std::runtime_error(error.isEmpty() ? "the audio encoder refused the audio" : error.toStdString());
                }
            }
            position += frames;
            // Ends the pull once the fragment is complete, so the rest of the file is not decoded.
            return position < endFrame;
        });
        // Reached when the start lies past the end of the file or the range is empty. It must come
        // before the wait below: if no sample came, the encoder never started and would never
        // report its end.
        if (written == 0) throw std::runtime_error("the chosen fragment holds no audio");
        gst_app_src_end_of_stream(feed);
        const QString error = encode.awaitEnd();
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        outcome.path = output;
    } catch (const std::exception &e) {
        // Both pipelines went out of scope before this handler runs, so the target file is already
        // closed when the partial output is removed.
        QFile::remove(output);
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
}

class GstAudioDecoder final : public AudioDecoder {
public:
    QCoro::Task<qint64> durationMs(QString path) override {
        // The path is taken by value because the coroutine outlives the call's arguments while it
        // is suspended.
        QFuture<DecodedSummary> decoding = QtConcurrent::run(&m_pool, summarise, path);
        const DecodedSummary summary = co_await decoding;
        if (!summary.error.isEmpty()) throw std::runtime_error(summary.error.toStdString());
        // Multiplies first to keep the fraction: 66150 frames at 44100 Hz give 1500 ms. What is
        // left below a millisecond is cut off.
        co_return summary.frames * 1000 / summary.rate;
    }

    QCoro::Task<QList<double>> waveform(QString path, int points) override {
        // Nothing is kept from durationMs(); asking for both decodes the file twice.
        QFuture<DecodedSummary> decoding = QtConcurrent::run(&m_pool, summarise, path);
        const DecodedSummary summary = co_await decoding;
        if (!summary.error.isEmpty()) throw std::runtime_error(summary.error.toStdString());
        co_return waveformOf(summary.blockPeaks, points);
    }

    QCoro::Task<QString> trim(QString inputPath, QString outputPath, qint64 startMs, qint64 endMs) override {
        QFuture<TrimOutcome> trimming = QtConcurrent::run(&m_pool, trimFile, inputPath, outputPath, startMs, endMs);
        const TrimOutcome outcome = co_await trimming;
        if (!outcome.error.isEmpty()) throw std::runtime_error(outcome.error.toStdString());
        co_return outcome.path;
    }

private:
    // The pool's destructor waits for running jobs, so destroying the decoder blocks until they
    // are done.
    QThreadPool m_pool;
};

} // namespace

std::unique_ptr<AudioDecoder> createGstAudioDecoder() { return std::make_unique<GstAudioDecoder>(); }

} // namespace vintorra
