// What one message whose body is 2,000 emoji costs the timeline, next to a body of 2,000 letters:
// its arrival in an open conversation (the row laid out and drawn) and the reopening of the
// conversation with it on screen (a new timeline, its first frame). Offscreen window, software
// renderer, the colour emoji font the client ships with. Emoji must cost no more than text.
#include "presentation/providers/messages/message_list_model.h"
#include "presentation/widgets/messages/timeline_model.h"

#include "qml_harness.h"
#include "timeline_rows_view.h"
#include "quiet_benchmark_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vintorra;

namespace {

constexpr int kCharacters = 2000;

// A body of many kinds of emoji, as people paste them: faces, hands with skin tones, flags and
// joined sequences, in lines of 40.
QString emojiBody() {
    const QStringList kinds = {QStringLiteral("😀"), QStringLiteral("🎉"), QStringLiteral("👍🏽"), QStringLiteral("❤️"),
                               QStringLiteral("🇷🇺"), QStringLiteral("👩‍💻"), QStringLiteral("🔥"), QStringLiteral("🤖"),
                               QStringLiteral("🌍"), QStringLiteral("😂"), QStringLiteral("🚀"), QStringLiteral("✅")};
    QString body;
    for (int i = 0; i < kCharacters; ++i) {
        body += kinds.at(i * 7 % kinds.size());
        if (i % 40 == 39) body += QLatin1Char('\n');
    }
    return body;
}

QString letterBody() {
    QString body;
    for (int i = 0; i < kCharacters; ++i) {
        body += QChar(u'a' + i % 26);
        if (i % 40 == 39) body += QLatin1Char('\n');
    }
    return body;
}

Message message(qint64 index, const QString &text) {
    Message m;
    m.id = QStringLiteral("m%1").arg(index);
    m.conversationId = QStringLiteral("c1");
    m.msgIndex = index;
    m.authorId = QStringLiteral("u%1").arg(index % 3 + 2);
    m.authorName = QStringLiteral("Person %1").arg(index % 3 + 2);
    m.sentAt = QDateTime(QDate(2025, 1, 1), QTime(9, 0), Qt::LocalTime).addSecs(index * 600);
    m.text = text;
    m.status = MessageStatus::sent;
    return m;
}

QList<Message> conversation(int count) {
    QList<Message> messages;
    for (int i = count; i >= 1; --i) messages.append(message(i, QStringLiteral("a plain line of conversation number %1").arg(i)));
    return messages;
}

struct Timeline {
    MessageListModel messages;
    TimelineModel rows;
    testing::QmlHarness harness;

    bool open(const QList<Message> &newestFirst, QString *error) {
        messages.resetTo(newestFirst);
        rows.setMessages(&messages);
        rows.setConversationId(QStringLiteral("c1"));
        rows.setCurrentUserId(QStringLiteral("u1"));
        if (!testing::showTimelineRows(harness, rows)) {
            *error = harness.errors();
            return false;
        }
        return true;
    }
    // One frame as the window draws it, with what the event loop does before it.
    void frame() {
        QCoreApplication::processEvents();
        harness.window()->grabWindow();
    }
};

// Milliseconds from a message's arrival at the top of an open conversation to the frame showing it.
void BM_Arrival(benchmark::State &state, const QString &body) {
    QList<double> ms;
    for (auto _ : state) {
        Timeline timeline;
        QString error;
        if (!timeline.open(conversation(30), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        timeline.harness.settle();
        timeline.frame();
        QElapsedTimer timer;
        timer.start();
        timeline.messages.insertNewest(message(31, body));
        timeline.frame();
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["arrival_ms"] = ms.at(ms.size() / 2);
}

// Milliseconds from opening a conversation whose newest message is the body to its first frame.
void BM_Reopen(benchmark::State &state, const QString &body) {
    QList<double> ms;
    for (auto _ : state) {
        QList<Message> messages = conversation(30);
        messages.prepend(message(31, body));
        QElapsedTimer timer;
        timer.start();
        Timeline timeline;
        QString error;
        if (!timeline.open(messages, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        timeline.frame();
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["reopen_ms"] = ms.at(ms.size() / 2);
}

} // namespace

BENCHMARK_CAPTURE(BM_Arrival, emoji, emojiBody())->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Arrival, letters, letterBody())->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reopen, emoji, emojiBody())->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reopen, letters, letterBody())->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    return vintorra::testing::runQuietBenchmarks(argc, argv);
}
