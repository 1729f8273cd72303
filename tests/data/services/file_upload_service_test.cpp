/*
 * Runs the upload queue against a scripted file repository, in-memory storage and a manual clock.
 * An upload reserves a file, sends its bytes and confirms it, reporting over a progress stream
 * and, on success, on the event bus. Reservations may overlap, but sending and confirming share
 * one slot. A confirmation whose result is unknown is stored and settled later, on a reconnect or
 * a retry. Tests hold, fail or release single repository steps and spin the event loop until the
 * effect shows, so holds and failures must be set before the step they affect.
 */
#include "core/logging/api_logger.h"
#include "data/services/file_upload_service.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/use_cases/files/upload_chat_file_use_case.h"

#include "async_helpers.h"
#include "event_recorder.h"
#include "fake_auth_repository.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"
#include "scripted_file_repository.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// What one upload's stream carried.
struct Heard {
    QList<FileUploadProgress> events;
    bool closed = false;
    // Turns the events into one comparable line. A done or failed event is shown by its outcome
    // and its progress number is left out, so a normal run reads 0 0.5 1 done.
    QString summary() const {
        QStringList parts;
        for (const auto &e : events)
            parts << (e.done ? QString("done") : e.failed ? "failed:" + e.error.value_or("") : QString::number(e.progress));
        return parts.join(' ');
    }
};

struct FileUploadServiceTest : ::testing::Test {
    void SetUp() override {
        auth.validToken = true;
        auth.accessToken = QString("a1");
    }
    QString file(const QString &name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));  // sparse: sizes near the cap cost no disk
        return f.fileName();
    }
    FileUploadService::Upload upload(const QString &attachment, const QString &name, qint64 size = 10,
                                     std::optional<qint64> limit = std::nullopt, const QString &mime = "text/plain") {
        return {attachment, "c1", QString("s1"), UploadSource::fromFile(file(name, size)), name, limit, mime};
    }
    // Call it right after startUpload, before the event loop runs, or the first events are missed.
    // The signal handlers share ownership of the record, so a late signal still has somewhere to
    // write; kept holds it too, which keeps the returned raw pointer valid for the rest of the
    // test.
    Heard *follow(UploadProgressStream *stream) {
        auto heard = std::make_shared<Heard>();
        kept.push_back(heard);
        QObject::connect(stream, &UploadProgressStream::progressed, [heard](const FileUploadProgress &e) { heard->events << e; });
        QObject::connect(stream, &UploadProgressStream::closed, [heard] { heard->closed = true; });
        return heard.get();
    }
    // Reads what was saved, not what the service holds in memory. A missing key gives an empty
    // string, which parses to an empty array, so the size is then 0.
    QJsonArray stored() const {
        return QJsonDocument::fromJson(storage.values.value(FileUploadService::kStorageKey).toUtf8()).array();
    }

    QTemporaryDir dir;
    ScriptedFileRepository files;
    ManualClock clock;
    UploadChatFileUseCase useCase{files, clock};
    EventBus bus;
    EventRecorder events{bus};
    MemoryStorageRepository storage;
    FakeAuthRepository auth;
    ApiLogger logger{LogLevel::error};
    // Declared after everything it is given, so it is built after those members and destroyed
    // before them.
    FileUploadService service{useCase, files, bus, storage, auth, clock, logger};
    std::vector<std::shared_ptr<Heard>> kept;
};

} // namespace

TEST_F(FileUploadServiceTest, AnUploadReportsItsReservationProgressAndConfirmation) {
    Heard *heard = follow(service.startUpload(upload("a1", "notes.txt", 1000)));
    ASSERT_TRUE(spinUntil([&] { return heard->closed; }));
    EXPECT_EQ(files.log, QStringList({"reserve notes.txt", "put f1", "confirm f1"}));
    EXPECT_EQ(files.lastFileType, "chat_file");
    EXPECT_EQ(heard->summary(), "0 0.5 1 done");
    EXPECT_EQ(heard->events.first().fileId, QString("f1"));
    EXPECT_EQ(heard->events.first().fileType, QString("document"));
    EXPECT_EQ(files.putSizes.value("f1"), 1000) << "the bytes come from the file";
    ASSERT_TRUE(spinUntil([&] { return events.count("FileUploadConfirmedEvent") == 1; }));
    EXPECT_FALSE(service.isUploading("a1"));
}

// Reservations overlap; the PUT-and-confirm slot goes to one upload at a time, in the order their
// reservations finished.
TEST_F(FileUploadServiceTest, TransfersRunOneAtATimeInTheOrderReservationsFinished) {
    files.held["reserve"] = true;
    files.held["put"] = true;
    Heard *a = follow(service.startUpload(upload("a", "a.txt")));
    Heard *b = follow(service.startUpload(upload("b", "b.txt")));
    Heard *c = follow(service.startUpload(upload("c", "c.txt")));
    ASSERT_TRUE(spinUntil([&] { return files.waiting("reserve") == 3; }));
    // The first reservation to finish is the first in line, whoever asked first.
    files.held["reserve"] = false;
    // Switching held off lets later calls through, while release lets one waiting call go. File
    // ids are handed out as reservations finish, hence a, b and c become f1, f2 and f3.
    ASSERT_TRUE(files.release("reserve"));  // a → f1
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1; }));
    ASSERT_TRUE(files.release("reserve"));  // b → f2
    ASSERT_TRUE(files.release("reserve"));  // c → f3
    // The extra rounds of the event loop give a wrongly started second transfer time to show up.
    // Without them the count of 1 would prove little.
    pumpEvents(20);
    EXPECT_EQ(files.waiting("put"), 1) << "one transfer at a time";
    EXPECT_EQ(files.log.filter("put"), QStringList({"put f1"}));
    // The put gate is opened before the release so that f2 and f3 do not stop at it in turn; the
    // slot then passes along by itself.
    files.held["put"] = false;
    ASSERT_TRUE(files.release("put"));
    ASSERT_TRUE(spinUntil([&] { return a->closed && b->closed && c->closed; }));
    EXPECT_EQ(files.log.filter(QRegularExpression("put|confirm")),
              QStringList({"put f1", "confirm f1", "put f2", "confirm f2", "put f3", "confirm f3"}));
}

TEST_F(FileUploadServiceTest, ARunningUploadIsJoinedNotRepeated) {
    files.held["put"] = true;
    UploadProgressStream *first = service.startUpload(upload("a", "a.txt"));
    // The attachment id alone identifies a running upload. The second call gets the same stream
    // back and its file name other.txt is ignored, so the log shows a single reservation.
    EXPECT_EQ(service.startUpload(upload("a", "other.txt")), first);
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1; }));
    files.held["put"] = false;
    files.release("put");
    ASSERT_TRUE(spinUntil([&] { return !service.isUploading("a"); }));
    EXPECT_EQ(files.log.filter("reserve"), QStringList({"reserve a.txt"}));
}

// A limit of 0 or less, or none, means the 100 MiB cap; a larger limit is capped too.
TEST_F(FileUploadServiceTest, SizeLimitsAndTheirMessages) {
    const qint64 MiB = 1024 * 1024;
    struct Case {
        qint64 size;
        std::optional<qint64> limit;
        const char *error;  // empty: accepted
    };
    // The limit is inclusive: 100 MiB exactly passes and one byte more is refused. The message
    // names the limit that applied, so a requested 200 MiB is reported as 100.0 MB and a requested
    // 10 MiB as 10.0 MB.
    const Case cases[] = {
        {100 * MiB, std::nullopt, ""},
        {100 * MiB + 1, std::nullopt, "Размер файла не может превышать 100.0 MB"},
        {100 * MiB + 1, 0, "Размер файла не может превышать 100.0 MB"},
        {100 * MiB + 1, -5, "Размер файла не может превышать 100.0 MB"},
        {100 * MiB + 1, 200 * MiB, "Размер файла не может превышать 100.0 MB"},
        {10 * MiB, 10 * MiB, ""},
        {10 * MiB + 1, 10 * MiB, "Размер файла не может превышать 10.0 MB"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QString("a%1").arg(++n);
        Heard *heard = follow(service.startUpload(upload(id, id + ".bin", c.size, c.limit, "application/octet-stream")));
        ASSERT_TRUE(spinUntil([&] { return heard->closed; }));
        const QString expected = QString(c.error).isEmpty() ? QString("done") : "failed:" + QString(c.error);
        EXPECT_EQ(heard->events.last().done ? QString("done") : "failed:" + heard->events.last().error.value_or(""), expected)
            << c.size << " " << c.limit.value_or(-99);
        if (!QString(c.error).isEmpty()) {
            EXPECT_FALSE(files.log.contains("reserve " + id + ".bin")) << "nothing sent";
        }
    }
    EXPECT_EQ(service.pendingConfirmations().size(), 0);
}

TEST_F(FileUploadServiceTest, MimeTypesDecideTheFileTypeAndKind) {
    struct Case {
        const char *mime;
        const char *fileType;
        const char *kind;
    };
    // The part before the slash decides, and the comparison is case-sensitive: IMAGE/PNG matches
    // none of the three media kinds and falls back to a plain document, as application/pdf does.
    const Case cases[] = {{"image/png", "chat_image", "image"},  {"video/mp4", "chat_video", "video"},
                          {"audio/mpeg", "chat_audio", "audio"}, {"application/pdf", "chat_file", "document"},
                          {"IMAGE/PNG", "chat_file", "document"}};
    for (const Case &c : cases) {
        EXPECT_EQ(UploadChatFileUseCase::fileTypeFromMime(c.mime), c.fileType);
        EXPECT_EQ(UploadChatFileUseCase::attachmentTypeFromMime(c.mime), c.kind);
    }
}

// A confirmation is worth keeping only while its outcome is open: the bytes arrived (or may have),
// and the service has not refused it.
TEST_F(FileUploadServiceTest, APendingConfirmationIsKeptOnlyWhileItsOutcomeIsOpen) {
    struct Case {
        const char *name;
        const char *step;
        std::function<void(ScriptedFileRepository &)> script;
        bool kept;
        const char *error;
    };
    // The two kept cases are confirms without an answer: the service may or may not have accepted
    // the file. A refused confirm is final, a refused put left nothing to confirm, and a failed
    // reservation gave no file at all. A null error means the text is not checked.
    const Case cases[] = {
        {"confirm timed out", "confirm",
         [](auto &f) { f.failNext("confirm", TimeoutException::request("file.confirm_upload", 45s)); }, true, nullptr},
        {"confirm lost on the network", "confirm", [](auto &f) { f.failNext("confirm", NetworkException("reset")); },
         true, "reset"},
        {"confirm refused", "confirm", [](auto &f) { f.failNext("confirm", ValidationException("Нет доступа к файлу.")); },
         false, "Нет доступа к файлу."},
        {"put refused", "put",
         [](auto &f) { f.failNext("put", UnknownApiException("S3 upload failed with status 403")); }, false,
         "S3 upload failed with status 403"},
        {"reservation failed", "reserve", [](auto &f) { f.failNext("reserve", NetworkException("down")); }, false, "down"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The failure is queued before the upload starts and used up by the first matching call,
        // so it does not leak into the next case.
        c.script(files);
        const QString id = QString("a%1").arg(++n);
        Heard *heard = follow(service.startUpload(upload(id, id + ".txt")));
        ASSERT_TRUE(spinUntil([&] { return heard->closed; })) << c.name;
        ASSERT_TRUE(heard->events.last().failed) << c.name;
        if (c.error) {
            EXPECT_EQ(heard->events.last().error, QString(c.error)) << c.name;
        }
        const bool kept = std::any_of(stored().begin(), stored().end(),
                                      [&](const QJsonValue &v) { return v.toObject().value("attachmentId") == id; });
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    ASSERT_EQ(stored().size(), 2);
    EXPECT_EQ(stored()[0].toObject().value("sessionId").toString(), "s1");
}

// The connection drops while the bytes go out: the same reserved file is sent again once the network
// is back and confirmed once, so nothing is duplicated.
TEST_F(FileUploadServiceTest, AConnectionDroppedMidUploadEndsWithTheSameFileConfirmed) {
    // Only the third put gets through. Each failure costs a pause, and then the same f1 is sent
    // again without a new reservation.
    files.failNext("put", NetworkException("Network error during upload: Connection reset"));
    files.failNext("put", NetworkException("Network error during upload: Connection refused"));
    Heard *heard = follow(service.startUpload(upload("a", "a.txt")));
    // Waiting for the timer as well as the log entry matters: if the clock moved before the retry
    // timer was set, the timer would start from the later time and the advance would not reach it.
    // The test allows 2 s for the first pause and 4 s for the second.
    ASSERT_TRUE(spinUntil([&] { return files.log.filter("put").size() == 1 && clock.activeTimerCount() > 0; }));
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return files.log.filter("put").size() == 2 && clock.activeTimerCount() > 0; }));
    clock.advance(4s);
    ASSERT_TRUE(spinUntil([&] { return heard->closed; }));
    EXPECT_EQ(files.log, QStringList({"reserve a.txt", "put f1", "put f1", "put f1", "confirm f1"}));
    EXPECT_TRUE(heard->events.last().done);
}

TEST_F(FileUploadServiceTest, AfterAReconnectionPendingConfirmationsAreConfirmedOrDropped) {
    const qint64 now = clock.now().toMSecsSinceEpoch();
    // Builds one stored record. Leaving out sessionId gives a record that names no session, which
    // is still confirmed; s0 stands for another session, and a savedAt of 25 hours ago is past the
    // one-day limit.
    const auto entry = [&](const char *file, std::optional<QString> session, qint64 savedAt) {
        QJsonObject o{{"attachmentId", QString("att-") + file}, {"fileId", file}, {"fileName", "x.txt"}, {"fileSize", 3},
                      {"mimeType", "text/plain"}, {"savedAt", savedAt}};
        if (session) o.insert("sessionId", *session);
        return o;
    };
    storage.values.insert(FileUploadService::kStorageKey,
                          QJsonDocument(QJsonArray{entry("ok", QString("s1"), now), entry("nosession", std::nullopt, now),
                                                   entry("other", QString("s0"), now), entry("old", QString("s1"), now - 25LL * 3600 * 1000),
                                                   entry("refused", QString("s1"), now), entry("offline", QString("s1"), now)})
                              .toJson(QJsonDocument::Compact));
    runTask(service.init());
    ASSERT_EQ(service.pendingConfirmations().size(), 6);
    // In the order they are tried: "ok" and "nosession" succeed, "refused" is refused for good,
    // "offline" cannot be reached; "other" (another session) and "old" (over a day) are not tried.
    files.failures["confirm"] = {nullptr, nullptr, std::make_exception_ptr(ValidationException("Нет доступа к файлу.")),
                                 std::make_exception_ptr(NetworkException("down"))};
    // The failure list is used one entry per confirm call, and a null entry means success. Of the
    // six records two are confirmed, one is refused and two are dropped untried, which leaves the
    // one that met a network error.
    bus.emit(WebSocketConnectedEvent(true));
    ASSERT_TRUE(spinUntil([&] { return files.log.size() == 4 && service.pendingConfirmations().size() == 1; }));
    EXPECT_EQ(files.log, QStringList({"confirm ok", "confirm nosession", "confirm refused", "confirm offline"}));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].toObject().value("fileId").toString(), "offline");
    ASSERT_TRUE(spinUntil([&] { return events.count("FileUploadConfirmedEvent") == 2; }));

    // The one left is tried again at the next connection.
    bus.emit(WebSocketConnectedEvent(true));
    ASSERT_TRUE(spinUntil([&] { return service.pendingConfirmations().isEmpty(); }));
    EXPECT_EQ(stored().size(), 0);
}

TEST_F(FileUploadServiceTest, CancellingStopsTheSignalsAtOnceAndFreesTheSlotWhenTheTransferEnds) {
    files.held["put"] = true;
    Heard *a = follow(service.startUpload(upload("a", "a.txt")));
    Heard *b = follow(service.startUpload(upload("b", "b.txt")));
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1 && files.log.filter("reserve").size() == 2; }));
    // Cancelling closes the stream at once but does not abort the put already under way. That
    // transfer still runs through its confirm and holds the slot until then; b sends after it.
    // Only b is announced on the bus, so one event is expected for two confirms.
    service.cancelUpload("a");
    EXPECT_TRUE(a->closed);
    const int heardBefore = int(a->events.size());
    files.held["put"] = false;
    files.release("put");
    ASSERT_TRUE(spinUntil([&] { return b->closed; }));
    EXPECT_EQ(a->events.size(), heardBefore) << "nothing after the cancel";
    EXPECT_TRUE(b->events.last().done);
    EXPECT_EQ(files.log.filter("confirm"), QStringList({"confirm f1", "confirm f2"}))
        << "the cancelled transfer ran out silently and handed the slot on";
    pumpEvents();
    EXPECT_EQ(events.count("FileUploadConfirmedEvent"), 1);
}

// Retrying an attachment whose earlier upload may have reached storage confirms that file first
// instead of uploading a second copy.
TEST_F(FileUploadServiceTest, ARetryConfirmsAnOpenEarlierUploadInsteadOfUploadingAgain) {
    files.failNext("confirm", TimeoutException::request("file.confirm_upload", 45s));
    Heard *first = follow(service.startUpload(upload("a", "a.txt")));
    ASSERT_TRUE(spinUntil([&] { return first->closed; }));
    ASSERT_EQ(service.pendingConfirmations().size(), 1);
    // f1 is still open from the timed-out confirm, so this attempt begins by confirming it. That
    // succeeds, and the log shows no second reserve or put.
    Heard *retry = follow(service.startUpload(upload("a", "a.txt")));
    ASSERT_TRUE(spinUntil([&] { return retry->closed; }));
    EXPECT_TRUE(retry->events.last().done);
    EXPECT_EQ(retry->events.last().fileId, QString("f1"));
    EXPECT_EQ(files.log, QStringList({"reserve a.txt", "put f1", "confirm f1", "confirm f1"}));
    EXPECT_TRUE(service.pendingConfirmations().isEmpty());

    // A refused earlier upload is dropped and the file goes up anew.
    files.failNext("confirm", TimeoutException::request("file.confirm_upload", 45s));
    Heard *second = follow(service.startUpload(upload("b", "b.txt")));
    ASSERT_TRUE(spinUntil([&] { return second->closed; }));
    // b reserved f2, whose confirm timed out. The retry asks about f2 first, gets a refusal, drops
    // it and reserves again, which is why the final id is f3.
    files.failNext("confirm", ValidationException("Время загрузки истекло. Попробуйте снова."));
    Heard *again = follow(service.startUpload(upload("b", "b.txt")));
    ASSERT_TRUE(spinUntil([&] { return again->closed; }));
    EXPECT_TRUE(again->events.last().done);
    EXPECT_EQ(again->events.last().fileId, QString("f3"));
}

TEST_F(FileUploadServiceTest, StoredConfirmationsLoadOnceAndABadElementStopsTheLoading) {
    storage.values.insert(FileUploadService::kStorageKey,
                          R"([{"attachmentId":"a","fileId":"f1","fileName":"x","fileSize":3,"mimeType":"text/plain"},)"
                          R"({"attachmentId":"b","fileId":"f2","fileName":"y","fileSize":"3","mimeType":"text/plain"},)"
                          R"({"attachmentId":"c","fileId":"f3","fileName":"z","fileSize":3,"mimeType":"text/plain"}])");
    runTask(service.init());
    // The second record has its fileSize as a string, which ends the loading there. The first
    // stays, and the third is not loaded although it is well formed.
    ASSERT_EQ(service.pendingConfirmations().size(), 1);
    EXPECT_EQ(service.pendingConfirmations()[0].fileId, "f1");
    storage.values.insert(FileUploadService::kStorageKey, "[]");
    runTask(service.init());
    EXPECT_EQ(service.pendingConfirmations().size(), 1) << "loaded once per process";
    runTask(service.clearPendingUploads());
    EXPECT_TRUE(service.pendingConfirmations().isEmpty());
    EXPECT_FALSE(storage.values.contains(FileUploadService::kStorageKey));
}

// The queue goes (the program ends) while an upload waits on one of its steps: whatever the step
// brings later touches nothing of it — no event, no stored confirmation, and no bytes sent for an
// upload that had not started sending — and every upload's work ends (an upload left waiting for
// its turn would never finish, and would hold its bytes until the process ends).
TEST_F(FileUploadServiceTest, AQueueThatGoesMidUploadIsNotTouchedByTheStepsStillUnderWay) {
    struct Case {
        const char *name;
        const char *held;    // the step the first upload waits on when the queue goes
        bool earlierUpload;  // a confirmation of an earlier upload of the attachment is open
        bool secondUpload;   // another upload waits for its turn to send meanwhile
        QStringList log;     // what the file service saw in all
    };
    const Case cases[] = {
        {"reserving", "reserve", false, false, {"reserve a.txt"}},
        {"sending the bytes", "put", false, false, {"reserve a.txt", "put f1", "confirm f1"}},
        {"confirming an earlier upload", "confirm", true, false, {"confirm f0"}},
        {"waiting for its turn to send", "put", false, true, {"reserve a.txt", "put f1", "reserve b.txt", "confirm f1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own repository, storage and queue, since the queue is destroyed in
        // the middle. The event bus and recorder are shared, so the recorder is emptied before the
        // uploads begin.
        ScriptedFileRepository repository;
        UploadChatFileUseCase chatFiles{repository, clock};
        MemoryStorageRepository store;
        if (c.earlierUpload)
            store.values.insert(FileUploadService::kStorageKey,
                                R"([{"attachmentId":"a","fileId":"f0","fileName":"a.txt","fileSize":10,"mimeType":"text/plain"}])");
        auto queue = std::make_unique<FileUploadService>(chatFiles, repository, bus, store, auth, clock, logger);
        runTask(queue->init());
        events.clear();
        repository.held[c.held] = true;
        // Every copy of the bytes belongs to an upload's work: once only this one is left, it has ended.
        const QByteArray bytes(10, 'x');
        // Copies of a QByteArray share one buffer, and isDetached is true only when nobody else
        // holds it. An upload left suspended would keep its copy and make the last check fail.
        const auto bytesUpload = [&](const QString &attachment, const QString &name) {
            return FileUploadService::Upload{attachment, "c1", QString("s1"), UploadSource(bytes), name, std::nullopt, "text/plain"};
        };
        queue->startUpload(bytesUpload("a", "a.txt"));
        if (c.secondUpload) queue->startUpload(bytesUpload("b", "b.txt"));
        ASSERT_TRUE(spinUntil([&] { return repository.waiting(c.held) == 1; }));
        // b must have its reservation before the queue goes, so that it is the wait for the slot
        // that is cut short. Its log then ends at reserve, with no put.
        if (c.secondUpload) {
            ASSERT_TRUE(spinUntil([&] { return repository.log.contains("reserve b.txt"); }));
        }
        pumpEvents(20);
        // Taken while the step is still held, so that a record written or removed after the queue
        // is gone shows up as a difference.
        const QHash<QString, QString> storedBefore = store.values;

        // Destroys the service while the step is suspended. Opening the gate and releasing
        // afterwards makes the step return to work whose owner no longer exists; a put already
        // under way still goes on to its confirm.
        queue.reset();
        repository.held[c.held] = false;
        ASSERT_TRUE(repository.release(c.held));
        pumpEvents(20);
        EXPECT_EQ(repository.log, c.log);
        EXPECT_TRUE(events.names().isEmpty()) << events.names().join(", ").toStdString();
        EXPECT_EQ(store.values, storedBefore);
        EXPECT_TRUE(bytes.isDetached()) << "an upload's work is still under way";
    }
}
