#include "presentation/services/media_playback_service.h"
#include "borrowed.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/messages/timeline_model.h"

#include "core/di/service_locator.h"
#include "presentation/services/full_screen_host.h"
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"
#include "qml_harness.h"
#include "support/async_helpers.h"
#include "support/attachment_view_fakes.h"
#include "support/fake_attachment_files.h"
#include "support/fake_audio_player.h"
#include "support/fake_file_reveal.h"
#include "support/gif_bytes.h"
#include "support/image_bytes.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The attachments of one message in the offscreen harness, over a fake file service and a fake
// shared player.
class MessageAttachmentsViewTest : public ::testing::Test, public AttachmentViewFakes {
protected:
    std::unique_ptr<QmlHarness> harness;

    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        // Saves go to the Downloads folder of a home of the test's own.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
        ASSERT_TRUE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).startsWith(home.path()));
        auto &locator = ServiceLocator::instance();
        locator.reset();
        registerInto(locator);
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        if (savedConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    }

    FileAttachment file(const QString &id, const QString &name, const QString &mime, qint64 size = 2048) {
        FileAttachment a;
        a.fileId = id;
        a.fileName = name;
        a.mimeType = mime;
        a.fileSize = size;
        return a;
    }
    QQuickItem *show(const QList<FileAttachment> &attachments, double width = 600) {
        Message m;
        m.id = "m1";
        m.attachments = attachments;
        QQuickItem *root = harness->load("presentation/widgets/messages/MessageAttachmentsView.qml",
                                         {{"groups", attachmentGroupsOf(m)}, {"offeredWidth", width}}, QSize(700, 900));
        EXPECT_TRUE(root) << harness->errors().toStdString();
        settle();
        return root;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            pumpEvents();
            harness->settle();
        }
    }
    // Every item of that name in the window, through the visual tree (delegates have no QObject parent).
    QList<QQuickItem *> all(const QString &objectName) {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == objectName) found << item;
            for (QQuickItem *child : item->childItems()) walk(child);
        };
        walk(harness->window()->contentItem());
        return found;
    }
    QList<QQuickItem *> shownOnly(const QList<QQuickItem *> &items) {
        QList<QQuickItem *> out;
        for (QQuickItem *i : items)
            if (i->isVisible()) out << i;
        return out;
    }
};

} // namespace

TEST_F(MessageAttachmentsViewTest, PicturesFillTheGridAndEveryOtherFileItsOwnView) {
    for (const char *id : {"p1", "p2", "p3"}) cached(id, filledImage({300, 200}, Qt::darkCyan));
    cached("g1", animatedGif({{Qt::red, 5}, {Qt::blue, 5}}, {40, 40}));
    FileAttachment p1 = file("p1", "a.png", "image/png"), p2 = file("p2", "b.png", "image/png"),
                   p3 = file("p3", "c.png", "image/png"), gif = file("g1", "fun.GIF", "image/png");
    for (FileAttachment *a : {&p1, &p2, &p3}) a->width = 300, a->height = 200;
    FileAttachment uploading = file("p4", "d.png", "image/png");
    uploading.status = FileAttachmentStatus::uploading;
    QQuickItem *root = show({p1, file("v1", "clip.webm", "video/webm", 5 << 20), p2, file("s1", "song.ogg", "audio/ogg"),
                             p3, gif, file("d1", "report.pdf", "application/pdf"), uploading});
    ASSERT_TRUE(root);
    harness->saveForReview("attachments-view");

    // Five pictures: a row of two and a row of three, inside the 420 the grid may use.
    const auto tiles = all("imageFrame");
    EXPECT_EQ(tiles.size(), 5);
    const QQuickItem *grid = harness->find("imageGrid");
    ASSERT_TRUE(grid);
    EXPECT_LE(grid->width(), 420.0);
    EXPECT_GT(grid->width(), 400.0);
    EXPECT_EQ(shownOnly(tiles).size(), 4);  // the uploading one shows its placeholder
    // The GIF plays through the looping player, the others as pictures.
    const auto gifs = shownOnly(all("gifPlayer"));
    ASSERT_EQ(gifs.size(), 1);
    EXPECT_FALSE(gifs.first()->property("error").toBool());
    // Nothing was downloaded for the upload, nor for the video before a click.
    EXPECT_FALSE(files.calls.contains("local p4"));
    EXPECT_FALSE(files.calls.contains("url v1"));
    EXPECT_TRUE(harness->isShown("videoPlaceholder"));
    EXPECT_EQ(harness->property("fileName", "text").toString(), "report.pdf");
    EXPECT_EQ(harness->property("fileStatus", "text").toString(), "2.0 KB");
    EXPECT_EQ(harness->property("timeText", "text").toString(), "2.0 KB");
}

// An edit takes a picture away: the grid shrinks to the pictures kept, and the tiles on their way
// out read nothing from the shorter list.
TEST_F(MessageAttachmentsViewTest, APictureTakenAwayLeavesTheOthersAndNoErrors) {
    for (const char *id : {"p1", "p2"}) cached(id, filledImage({300, 200}, Qt::darkCyan));
    FileAttachment p1 = file("p1", "a.png", "image/png"), p2 = file("p2", "b.png", "image/png");
    for (FileAttachment *a : {&p1, &p2}) a->width = 300, a->height = 200;
    QQuickItem *root = show({p1, p2});
    ASSERT_TRUE(root);
    ASSERT_EQ(shownOnly(all("imageFrame")).size(), 2);

    LogCapture log;
    Message edited;
    edited.id = "m1";
    edited.attachments = {p1};
    root->setProperty("groups", attachmentGroupsOf(edited));
    settle();
    EXPECT_EQ(shownOnly(all("imageFrame")).size(), 1);
    EXPECT_FALSE(log.contains("TypeError")) << log.joined().toStdString();
}

TEST_F(MessageAttachmentsViewTest, AFileCardSavesIntoDownloadsAndThenShowsTheCopy) {
    cached("d1", "%PDF-1.4 the report");
    ASSERT_TRUE(show({file("d1", "../../report.pdf", "application/pdf")}));
    harness->click("saveButton");
    // The copy is made on a worker thread.
    ASSERT_TRUE(spinUntil([&] { return snackBar.shown(); }));
    settle();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString saved = QDir(folder).filePath("report.pdf");
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(snackBar.text(), "Сохранено: " + saved);
    EXPECT_EQ(harness->property("saveButton", "tip").toString(), "Показать в папке");
    harness->click("saveButton");
    settle();
    EXPECT_EQ(reveal.revealed, QStringList{saved});
}

TEST_F(MessageAttachmentsViewTest, AudioCardsPlayThroughTheSharedPlayer) {
    files.urls.insert("s1", "https://files.example/s1");
    ASSERT_TRUE(show({file("s1", "song.ogg", "audio/ogg")}));
    harness->click("playButton");
    settle();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->calls.contains("open https://files.example/s1"));
    player->report(std::chrono::seconds(3), std::chrono::seconds(65));
    settle();
    EXPECT_EQ(harness->property("timeText", "text").toString(), "00:03 / 01:05");
    EXPECT_TRUE(harness->property("seekBar", "enabled").toBool());
    harness->saveForReview("attachments-audio-playing");
    harness->click("playButton");
    EXPECT_FALSE(playback.isPlaying());
}

TEST_F(MessageAttachmentsViewTest, AVideoClickFetchesItsAddressAndStopsTheAudio) {
    files.urls.insert("s1", "https://files.example/s1");
    files.urls.insert("v1", "https://files.example/v1");
    ASSERT_TRUE(show({file("v1", "clip.webm", "video/webm"), file("s1", "song.ogg", "audio/ogg")}));
    harness->click("playButton");
    settle();
    ASSERT_TRUE(playback.isPlaying());
    harness->click("playBadge");
    settle();
    EXPECT_TRUE(files.calls.contains("url v1"));
    EXPECT_FALSE(playback.activeFileId());
    EXPECT_TRUE(harness->find("videoPlayer")->property("active").toBool());

    // Full screen: the tile's player pauses and the window's player takes the file and its address.
    QSignalSpy shown(&getIt<FullScreenHost>(), &FullScreenHost::showRequested);
    harness->click("videoFullScreen");
    settle();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0][0].toUrl().toString().endsWith("/VideoPlayerScreen.qml"));
    const QVariantMap properties = shown[0][1].toMap();
    EXPECT_EQ(properties.value("fileId").toString(), "v1");
    EXPECT_EQ(properties.value("fileName").toString(), "clip.webm");
    EXPECT_EQ(properties.value("url").toString(), "https://files.example/v1");
    auto *inlinePlayer = harness->find("videoPlayer")->property("item").value<QObject *>();
    ASSERT_TRUE(inlinePlayer);
    QObject *media = inlinePlayer->property("media").value<QObject *>();
    ASSERT_TRUE(media);
    EXPECT_NE(media->property("playbackState").toInt(), 1) << "the tile's player is not left playing";
}

namespace {

// How far apart two colours are to the eye (the WCAG contrast ratio, 1 … 21).
double contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a colour with transparency shows on black.
QColor overBlack(const QColor &c) {
    return QColor::fromRgbF(c.redF() * c.alphaF(), c.greenF() * c.alphaF(), c.blueF() * c.alphaF());
}

// The spinner colour a BusyIndicator draws with (the Basic style draws it in its palette's dark colour).
QColor spinnerColour(QQuickItem *spinner) {
    QObject *palette = spinner->property("palette").value<QObject *>();
    return palette ? palette->property("dark").value<QColor>() : QColor();
}

} // namespace

// The video placeholder's spinner, name and failure mark lie on the theme's background, the
// player's spinner on the black of the video: readable in both themes (white at 70 % was nearly
// invisible on the light background, the palette's dark grey on the black of the light theme).
TEST_F(MessageAttachmentsViewTest, TheVideoTileIsReadableInBothThemes) {
    FileAttachment failed = file("v2", "broken.mp4", "video/mp4");
    failed.status = FileAttachmentStatus::failed;
    FileAttachment uploading = file("v3", "sending.mp4", "video/mp4");
    uploading.status = FileAttachmentStatus::uploading;
    files.urls.insert("v1", "https://files.example/v1");
    ASSERT_TRUE(show({file("v1", "Отпуск.mp4", "video/mp4"), failed, uploading}));
    harness->click(shownOnly(all("playBadge")).first());
    settle();
    auto &theme = getIt<AppTheme>();
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        SCOPED_TRACE(mode == ThemeMode::Light ? "light" : "dark");
        theme.setThemeMode(mode);
        theme.settle();
        settle();
        const QColor background = theme.appColors().secondaryBackground;
        const auto names = all("videoFileName");
        ASSERT_EQ(names.size(), 3);
        for (QQuickItem *name : names) EXPECT_GE(contrast(name->property("color").value<QColor>(), background), 3.0);
        const auto marks = shownOnly(all("videoFailedIcon"));
        ASSERT_EQ(marks.size(), 1);
        EXPECT_GE(contrast(marks.first()->property("color").value<QColor>(), background), 3.0);
        const auto starting = shownOnly(all("videoStartSpinner"));
        ASSERT_EQ(starting.size(), 1);
        EXPECT_GE(contrast(spinnerColour(starting.first()), background), 3.0);
        const auto buffering = all("videoBufferingSpinner");
        ASSERT_EQ(buffering.size(), 1);
        EXPECT_GE(contrast(spinnerColour(buffering.first()), Qt::black), 3.0);
        // The player's buttons under the pointer: the veil under the white icon leaves it readable
        // on the black of the video (the theme's light hover colour hid it).
        for (const char *name : {"videoFullScreen", "saveButton"}) {
            SCOPED_TRACE(name);
            const auto shown = shownOnly(all(name));
            ASSERT_EQ(shown.size(), 1);
            QQuickItem *button = shown.first();
            QTest::mouseMove(harness->window(), button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
            harness->settle();
            ASSERT_TRUE(button->property("hovered").toBool());
            auto *background = button->property("background").value<QQuickItem *>();
            ASSERT_TRUE(background);
            EXPECT_GE(contrast(Qt::white, overBlack(background->property("color").value<QColor>())), 3.0);
            QTest::mouseMove(harness->window(), QPoint(1, 1));
        }
        harness->saveForReview(mode == ThemeMode::Light ? "video-tile-light" : "video-tile-dark");
    }
}
