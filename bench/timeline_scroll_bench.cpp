// Scrolls the timeline of a 100,000-message conversation in an offscreen window with the software
// renderer, one step of 40 pixels a frame towards older messages and back, and reports the time
// per frame (median and worst) and the process memory before, during and after, with the number of
// row views alive: the list must keep its rows bounded whatever the number of messages.
#include "presentation/providers/messages/message_list_model.h"
#include "presentation/widgets/messages/timeline_model.h"

#include "qml_harness.h"
#include "timeline_rows_view.h"
#include "quiet_benchmark_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

using namespace vintorra;

namespace {

// The second field of statm counts resident pages, converted here for pages of 4096 bytes: 25,600
// pages give 100 MiB. An unreadable file or a missing field gives 0, which then appears as a plain
// figure in the counters.
double residentMiB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

QList<Message> history(int count) {
    static const QStringList kTexts = {
        "plain words about the release, nothing more",
        "**bold** and _italic_ with `inline code` and a link https://example.com/a/b.",
        "> a quoted line\n\nand the answer below it",
        "```cpp\nint main() {\n    return 0;\n}\n```",
        "- first\n- second\n- third",
        "@Ann Lee could you look at [the plan](https://example.com/plan)?",
        "a longer paragraph that wraps over more than one line in a window of this width, so that the "
        "row measures itself the way a real conversation's rows do when people write at length",
    };
    QList<Message> messages;
    messages.reserve(count);
    const QDateTime start(QDate(2025, 1, 1), QTime(9, 0), Qt::LocalTime);
    for (int i = count; i >= 1; --i) {  // newest first
        Message m;
        m.id = QStringLiteral("m%1").arg(i);
        m.conversationId = QStringLiteral("c1");
        m.msgIndex = i;
        // Division comes first, so neighbours share an author in runs of three: messages 3, 4 and
        // 5 are by u1, and 21 to 23 by u0 again.
        m.authorId = QStringLiteral("u%1").arg(i / 3 % 7);
        m.authorName = QStringLiteral("Person %1").arg(i / 3 % 7);
        m.sentAt = start.addSecs(qint64(i) * 97);
        m.text = kTexts.at(i % kTexts.size());
        // The mention goes by index, not by text: message 5 gets the text that names @Ann Lee,
        // message 10 a code block. The mentioned u1 is also the current user set on the rows
        // below.
        if (i % 5 == 0) m.mentionDetails = {MentionDetail{QStringLiteral("user"), QStringLiteral("u1"), QStringLiteral("@Ann Lee")}};
        // The parent is the next older message, as m10 for message 11. The smallest index that
        // gets one is 11, so the parent is always in the list.
        if (i % 11 == 0) m.parentMessageId = QStringLiteral("m%1").arg(i - 1);
        m.status = MessageStatus::sent;
        messages.append(m);
    }
    return messages;
}

void BM_ScrollTimeline(benchmark::State &state) {
    const int count = int(state.range(0));
    const int frames = 3000;
    // Read before the history exists, so the loaded figure minus this one covers both the messages
    // and the view.
    const double rssBefore = residentMiB();
    MessageListModel messages;
    messages.resetTo(history(count));
    TimelineModel rows;
    rows.setMessages(&messages);
    rows.setConversationId(QStringLiteral("c1"));
    rows.setCurrentUserId(QStringLiteral("u1"));
    testing::QmlHarness harness;
    if (!testing::showTimelineRows(harness, rows)) {
        state.SkipWithError(harness.errors().toStdString().c_str());
        return;
    }
    harness.settle();
    QQuickItem *list = harness.find(QStringLiteral("list"));
    const double rssLoaded = residentMiB();

    QList<double> frameMs;
    double rssMid = 0;
    int mostRows = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < frames; ++frame) {
            // Older messages first, then back down the same way.
            const double step = frame < frames / 2 ? -40 : 40;
            QElapsedTimer timer;
            timer.start();
            list->setProperty("contentY", list->property("contentY").toDouble() + step);
            // Grabbing renders the scene at once and reads the image back, so the timed span holds
            // the whole frame and not just the property change.
            harness.window()->grabWindow();
            frameMs.append(timer.nsecsElapsed() / 1e6);
            // What the event loop does between frames: deferred deletions and queued work.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            // Counted after the deferred deletions, so rows already released that way are not
            // included. Other children of the content item count too, which makes this an upper
            // bound on rows.
            mostRows = std::max(mostRows, int(list->property("contentItem").value<QQuickItem *>()->childItems().size()));
            // At frame 1500 the list has moved 1500 steps of 40, or 60,000 pixels, towards older
            // messages and one step back.
            if (frame == frames / 2) rssMid = residentMiB();
        }
    }
    // The figures below index into sorted times: with 3000 samples the median is at 1500, the 95th
    // percentile at 2850 and the worst at 2999.
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["messages"] = count;
    state.counters["frame_median_ms"] = frameMs.at(frameMs.size() / 2);
    state.counters["frame_p95_ms"] = frameMs.at(frameMs.size() * 95 / 100);
    state.counters["frame_worst_ms"] = frameMs.last();
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["rss_loaded_MiB"] = rssLoaded;
    state.counters["rss_mid_MiB"] = rssMid;
    // The models and the window are still alive here, so this is memory after scrolling, not after
    // teardown.
    state.counters["rss_end_MiB"] = residentMiB();
    state.counters["most_row_views"] = mostRows;
}

} // namespace

// One iteration already gives 3000 frame samples. Both sizes scroll the same distance, so only the
// message count differs between them.
BENCHMARK(BM_ScrollTimeline)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Qt Quick reads this when it sets up its scene graph, so it must be set before a benchmark
    // opens the first window.
    qputenv("QT_QUICK_BACKEND", "software");
    return vintorra::testing::runQuietBenchmarks(argc, argv);
}
