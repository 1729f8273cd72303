/*
 * Pins down the rules by which a message's attachments are sorted, labelled, timed, sized and
 * allowed to play. The functions under test take plain values and return plain values, so the
 * tests need no player, network or window. Most of them walk a table whose rows carry a name or
 * address for the failure trace, and the rows sit on the boundaries: missing or zero values,
 * positions out of range, mixed case and stray blanks. The user-visible texts are compared
 * literally, so changing a wording means changing it here too.
 */
#include "presentation/utils/attachment_rules.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::attachmentrules;
using namespace std::chrono_literals;

namespace {

// With the default type "other", sorting rests on the MIME type alone. A file without a name takes
// its id as the name, so an id that looks like a file name would also count as one.
FileAttachment file(const QString &id, const QString &mime, const QString &type = "other", const QString &name = {}) {
    FileAttachment a;
    a.fileId = id;
    a.fileName = name.isEmpty() ? id : name;
    a.mimeType = mime;
    a.fileType = type;
    return a;
}

// Comparing id lists checks the order within a group as well as its members.
QStringList ids(const QList<FileAttachment> &list) {
    QStringList out;
    for (const FileAttachment &a : list) out << a.fileId;
    return out;
}

} // namespace

TEST(AttachmentRules, SortsFilesIntoTheirViewsKeepingTheMessageOrder) {
    const QList<FileAttachment> all{
        file("pic1", "image/png"),
        file("doc", "application/pdf"),
        file("clip", "video/webm"),
        file("song", "audio/ogg"),
        file("pic2", "image/jpeg"),
        file("typedVideo", "application/octet-stream", "video"),
        file("typedAudio", "application/octet-stream", "audio"),
        file("posterVideo", "image/jpeg", "video"),  // both a picture and a video
        file("zip", "application/zip"),
    };
    // A group is chosen by MIME type or by file type: "typedVideo" has a neutral MIME type and is
    // placed by its type. "posterVideo" meets both tests and appears in two groups, so the group
    // sizes add up to ten for nine files.
    const AttachmentGroups groups = classify(all);
    EXPECT_EQ(ids(groups.images), (QStringList{"pic1", "pic2", "posterVideo"}));
    EXPECT_EQ(ids(groups.videos), (QStringList{"clip", "typedVideo", "posterVideo"}));
    EXPECT_EQ(ids(groups.audio), (QStringList{"song", "typedAudio"}));
    // This group takes what none of the other three claimed.
    EXPECT_EQ(ids(groups.files), (QStringList{"doc", "zip"}));

    const AttachmentGroups none = classify({});
    EXPECT_TRUE(none.images.isEmpty() && none.videos.isEmpty() && none.audio.isEmpty() && none.files.isEmpty());
}

TEST(AttachmentRules, GifsAndLinkedMemes) {
    struct Case {
        const char *name;
        QString mime, fileName;
        bool gif;
    };
    // Either sign is enough: the MIME type, compared without case, blanks or parameters, or the
    // last extension of the name. Both are matched whole, so "image/gifx" and "a.gif.png" don't
    // count.
    const Case cases[] = {
        {"plain", "image/gif", "a.bin", true},
        {"with parameters and blanks", " Image/GIF ; charset=x", "a.bin", true},
        {"by a capital extension", "image/png", "FUNNY.GIF", true},
        {"png", "image/png", "a.png", false},
        {"gif only inside the name", "image/png", "a.gif.png", false},
        {"a similar type", "image/gifx", "a", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isGif(file("f", c.mime, "other", c.fileName)), c.gif);
    }

    FileAttachment meme = file("m", "image/gif", "meme");
    EXPECT_FALSE(isLinkedMeme(meme));
    meme.url = "";
    EXPECT_FALSE(isLinkedMeme(meme));
    meme.url = "https://cdn.example/m.gif";
    EXPECT_TRUE(isLinkedMeme(meme));
    // Has an address but not the "meme" type, so an address alone doesn't make a linked meme.
    FileAttachment notMeme = file("p", "image/png");
    notMeme.url = "https://cdn.example/p.png";
    EXPECT_FALSE(isLinkedMeme(notMeme));
}

TEST(AttachmentRules, FileCardIconAndStatusLine) {
    EXPECT_EQ(fileIconName("application/pdf"), "picture_as_pdf");
    EXPECT_EQ(fileIconName("text/plain"), "description");
    EXPECT_EQ(fileIconName("application/zip"), "folder_zip");
    EXPECT_EQ(fileIconName("Application/PDF"), "insert_drive_file");  // exact comparison
    EXPECT_EQ(fileIconName(""), "insert_drive_file");

    struct Case {
        const char *name;
        FileAttachmentStatus status;
        bool downloading;
        // Empty means that no progress has been reported yet, which is kept apart from a reported
        // 0.0, though both show the size.
        std::optional<double> progress;
        QString text;
    };
    // The upload row also has a download at 0.5, which shows that the status is looked at first. A
    // percentage needs both a running download and progress above zero, and it is cut, not
    // rounded: 0.379 gives 37, where rounding would give 38.
    const Case cases[] = {
        {"uploading wins", FileAttachmentStatus::uploading, true, 0.5, "Загружается..."},
        {"failed", FileAttachmentStatus::failed, false, std::nullopt, "Загрузка не завершена"},
        {"idle shows the size", FileAttachmentStatus::ready, false, std::nullopt, "1.5 MB"},
        {"no progress yet shows the size", FileAttachmentStatus::ready, true, std::nullopt, "1.5 MB"},
        {"zero progress shows the size", FileAttachmentStatus::ready, true, 0.0, "1.5 MB"},
        {"percent truncated", FileAttachmentStatus::ready, true, 0.379, "Скачивание: 37%"},
        {"a cached file reports all at once", FileAttachmentStatus::ready, true, 1.0, "Скачивание: 100%"},
        {"progress without a download shows the size", FileAttachmentStatus::ready, false, 0.5, "1.5 MB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 1536 * 1024 is 1572864 bytes, and divided by 1024 twice that is 1.5, so the sizes use
        // steps of 1024.
        EXPECT_EQ(fileStatusText(c.status, c.downloading, c.progress, 1536 * 1024), c.text);
    }
}

TEST(AttachmentRules, TimeLinesAndSeekBars) {
    // Until the first argument is true the times are ignored and the size is shown: 2048 / 1024 =
    // 2.0 KB.
    EXPECT_EQ(audioTimeText(false, 12s, 90s, 2048), "2.0 KB");
    EXPECT_EQ(audioTimeText(true, 12s, 90s, 2048), "00:12 / 01:30");
    // A zero duration means the length isn't known, so the total is left out instead of reading
    // 00:00.
    EXPECT_EQ(audioTimeText(true, 12s, 0ms, 2048), "00:12");
    EXPECT_EQ(audioTimeText(true, 0ms, 90s, 2048), "00:00 / 01:30");  // after completion
    // The hour part appears just when needed: 3723 s is 1 h, 2 min and 3 s, while 65 s stays at
    // two parts.
    EXPECT_EQ(videoTimeText(65s, 3723s), "01:05 / 1:02:03");

    struct Case {
        const char *name;
        std::chrono::milliseconds position, duration;
        double maximum, value;
    };
    // Values are in milliseconds. With no usable duration the bar gets the range 0 to 1 and stands
    // at 0, so its range is never empty; otherwise the position is held between 0 and the
    // duration, so 61 s of 60 s gives 60000 and -20 ms gives 0.
    const Case cases[] = {
        {"unknown duration", 5s, 0ms, 1, 0},
        {"below a millisecond", 5s, std::chrono::milliseconds(-3), 1, 0},
        {"inside", 5s, 60s, 60000, 5000},
        {"past the end", 61s, 60s, 60000, 60000},
        {"negative position", std::chrono::milliseconds(-20), 60s, 60000, 0},
        {"one millisecond", 0ms, 1ms, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(seekMaximum(c.duration), c.maximum);
        EXPECT_DOUBLE_EQ(seekValue(c.position, c.duration), c.value);
    }
}

TEST(AttachmentRules, VideoTileShape) {
    struct Case {
        const char *name;
        std::optional<qint64> width, height;
        double ratio;
        QSizeF size;
    };
    // The ratio is held between 0.5 and 2.5 and the longer side is 320. For 1000 x 100 the ratio
    // 10 becomes 2.5 and the height 320 / 2.5 = 128; for 100 x 1000 the ratio 0.1 becomes 0.5 and
    // the width 320 * 0.5 = 160. A missing or zero side falls back to 16:9, which also avoids
    // dividing by zero.
    const Case cases[] = {
        {"unknown", std::nullopt, std::nullopt, 16.0 / 9, {320, 180}},
        {"zero side", 0, 720, 16.0 / 9, {320, 180}},
        {"only width", 1280, std::nullopt, 16.0 / 9, {320, 180}},
        {"very wide kept to 2.5", 1000, 100, 2.5, {320, 128}},
        {"very tall kept to 1:2", 100, 1000, 0.5, {160, 320}},
        {"square", 640, 640, 1, {320, 320}},
        {"4:3", 640, 480, 640.0 / 480, {320, 240}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(videoAspectRatio(c.width, c.height), c.ratio);
        EXPECT_EQ(videoTileSize(c.width, c.height), c.size);
    }
}

TEST(AttachmentRules, DownloadLabelsPerView) {
    EXPECT_EQ(downloadLabel(Kind::image), "Скачать изображение");
    EXPECT_EQ(downloadLabel(Kind::video), "Скачать видео");
    EXPECT_EQ(downloadLabel(Kind::audio), "Скачать аудио");
    EXPECT_EQ(downloadLabel(Kind::file), "Скачать файл");
}

TEST(AttachmentRules, MediaIsPlayedOnlyFromTheWeb) {
    struct Case {
        const char *address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://files.example/a.webm?sig=1", true},
        {"http://127.0.0.1:8080/files/x", true},
        {"  HTTPS://files.example/a  ", true},
        {"file:///etc/passwd", false},
        {"/home/user/a.ogg", false},
        {"qrc:/Vintorra/x.ogg", false},
        {"javascript:alert(1)", false},
        {"https:///no-host", false},
        {"ftp://files.example/a", false},
        {"data:audio/ogg;base64,AAAA", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // An empty URL is how playableMediaUrl reports a refusal, so callers have to test for it
        // before playing.
        EXPECT_EQ(!playableMediaUrl(c.address).isEmpty(), c.allowed);
    }
    // The blanks are removed from the returned address too, not just ignored while checking it.
    EXPECT_EQ(playableMediaUrl(" https://files.example/a ").toString(), "https://files.example/a");
}
