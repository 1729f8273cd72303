/*
 * Exercises the file cache, the record of downloaded files and the saving of images, using real
 * files in temporary directories. The cache turns an id into a file name, and the tests follow
 * that file through saving, lookup by a later instance and sign-out. Saving an image joins the
 * other parts: it copies the file into a directory and records the copy with the reveal service
 * under the file's id.
 */
#include "core/services/file_cache_service.h"
#include "platform/file_reveal_service.h"
#include "presentation/utils/image_saving.h"
#include "support/async_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::runTask;

namespace {

// A failed ASSERT leaves only this helper, so the calling test runs on without the file.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(FileCacheService, CachesUnderTheSanitisedIdAndFindsEarlierRuns) {
    QTemporaryDir base;
    {
        FileCacheService cache(nullptr, base.path());
        // Dots, slashes and the space drop out of the id, leaving "etcpasswd", so the path cannot
        // climb out of file_cache.
        const QString path = runTask(cache.saveFile("../../etc/pass wd", "abc"));
        EXPECT_EQ(QFileInfo(path).fileName(), "etcpasswd");
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(base.filePath("file_cache")).absolutePath());
        EXPECT_FALSE(QFile::exists(path + ".tmp"));
    }
    // A new instance over the same directory has to find the file on disk, as the first one is
    // already destroyed.
    FileCacheService later(nullptr, base.path());
    const auto found = runTask(later.getCachedFilePath("etcpasswd"));
    ASSERT_TRUE(found.has_value());
    QFile f(*found);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "abc");
    EXPECT_FALSE(runTask(later.getCachedFilePath("missing")).has_value());
}

TEST(FileCacheService, AnIdOfPunctuationOnlyIsRefused) {
    QTemporaryDir base;
    FileCacheService cache(nullptr, base.path());
    try {
        // Nothing of this id survives the sanitising. Saving then throws, while a lookup with such
        // an id just finds nothing.
        runTask(cache.saveFile(" ./ ?!", "x"));
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Invalid fileId for caching");
    }
    EXPECT_FALSE(runTask(cache.getCachedFilePath("..")).has_value());
}

// The cached files are the signed-in user's: a sign-out removes them, and a download begun before
// it cannot move its file in afterwards.
TEST(FileCacheService, ASignOutEmptiesTheCache) {
    QTemporaryDir base;
    FileCacheService cache(nullptr, base.path());
    const QString saved = runTask(cache.saveFile("f1", "first user's"));
    // The path is handed out before the sign-out, and that is what makes adoptFile refuse it
    // later, although the file itself is complete by then.
    const QString partial = cache.partialPath("f2");
    QFile download(partial);
    ASSERT_TRUE(download.open(QIODevice::WriteOnly));
    download.write("half");

    runTask(cache.resetForSignOut());
    EXPECT_FALSE(QFile::exists(saved));
    EXPECT_FALSE(runTask(cache.getCachedFilePath("f1")).has_value());
    // The download finishes after the sign-out: refused, and nothing of it stays.
    download.write("rest");
    download.close();
    EXPECT_THROW(cache.adoptFile("f2", partial), std::runtime_error);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_FALSE(runTask(cache.getCachedFilePath("f2")).has_value());

    // The next user caches as before.
    const QString next = runTask(cache.saveFile("f3", "next user's"));
    EXPECT_EQ(runTask(cache.getCachedFilePath("f3")), std::optional<QString>(next));
    // A partial path asked for after the sign-out is adopted normally, even with an empty file.
    const QString nextPartial = cache.partialPath("f4");
    QFile nextDownload(nextPartial);
    ASSERT_TRUE(nextDownload.open(QIODevice::WriteOnly));
    nextDownload.close();
    EXPECT_EQ(QFileInfo(cache.adoptFile("f4", nextPartial)).fileName(), "f4");
}

TEST(FileRevealService, AVanishedDownloadIsForgotten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.png");
    writeFile(path, "x");
    FileRevealService reveal;
    reveal.trackDownload("f1", path);
    EXPECT_TRUE(reveal.isDownloaded("f1"));
    QFile::remove(path);
    // This lookup notices the missing file and drops the entry. Writing the file again afterwards
    // tells a dropped entry from a file that is merely absent.
    EXPECT_FALSE(reveal.getDownloadedPath("f1").has_value());
    writeFile(path, "x");
    EXPECT_FALSE(reveal.getDownloadedPath("f1").has_value()) << "the entry was forgotten";
    EXPECT_FALSE(runTask(reveal.revealInFileManager(dir.filePath("missing.png"))));
}

TEST(SaveImageToDevice, CopiesUnderAFreeNameWithAnImageExtensionAndTracksIt) {
    QTemporaryDir source;
    QTemporaryDir target;
    const QString image = source.filePath("img");
    writeFile(image, "png-bytes");
    writeFile(target.filePath("photo.jpg"), "taken");
    FileRevealService reveal;
    const auto saved = runTask(saveImageToDevice("photo", image, "image/jpeg; q=1", QString("file-7"), target.path(), reveal));
    ASSERT_TRUE(saved.has_value());
    // The type gives .jpg with its "; q=1" parameter ignored, and photo.jpg is taken, so the copy
    // becomes photo_(1).jpg.
    EXPECT_EQ(QFileInfo(*saved).fileName(), "photo_(1).jpg");
    EXPECT_EQ(reveal.getDownloadedPath("file-7"), *saved);

    // A missing source yields no path instead of an exception.
    EXPECT_FALSE(runTask(saveImageToDevice("x", source.filePath("missing"), "image/png", std::nullopt, target.path(),
                                           reveal))
                     .has_value());
}

} // namespace
