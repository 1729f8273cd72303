/*
 * Saves a cached attachment through saveAttachmentCopy and checks the copy on the real disk, while
 * fakes stand in for the attachment source and for the record of saved paths. The fixture puts the
 * bytes of one attachment into a cache folder and registers its path, and a save then copies it to
 * a target folder. The tests follow the name chosen, the bytes written, the progress told and the
 * path recorded, and check that a failed save leaves neither file nor record.
 */
#include "presentation/utils/attachment_saving.h"

#include "support/async_helpers.h"
#include "support/fake_attachment_files.h"
#include "support/fake_file_reveal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class SavingAttachments : public ::testing::Test {
protected:
    QTemporaryDir cache;
    QTemporaryDir downloads;
    FakeAttachmentFiles files;
    FakeFileReveal reveal;

    void SetUp() override {
        files.paths.insert("f1", write(cache.filePath("f1"), "the bytes of f1"));
    }
    static QString write(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Runs the task to its end, so the returned path names a finished copy and a progress callback
    // may refer to the caller's locals.
    QString save(const QString &name, const QString &folder, AttachmentFiles::Progress progress = {}) {
        return runTask(saveAttachmentCopy(files, reveal, "f1", 0, name, folder, std::move(progress)));
    }
};

} // namespace

TEST_F(SavingAttachments, EveryNameBecomesAFreeSafeNameInsideTheFolder) {
    struct Case {
        const char *name;
        QStringList existing;
        QString saved;
    };
    // The number goes before the last suffix only: with archive.tar.gz taken, the copy is
    // archive.tar_(1).gz. Counting goes on past names already taken, so report.pdf and
    // report_(1).pdf lead to report_(2).pdf. A name with nothing left after its folders are cut
    // becomes "file".
    const Case cases[] = {
        {"report.pdf", {}, "report.pdf"},
        {"report.pdf", {"report.pdf", "report_(1).pdf"}, "report_(2).pdf"},
        {"notes", {"notes"}, "notes_(1)"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar_(1).gz"},
        {"../../.bashrc", {}, ".bashrc"},
        {"../../../etc/passwd", {}, "passwd"},
        {"C:\\Users\\x\\Desktop\\evil.exe", {}, "evil.exe"},
        {"/absolute/elsewhere.txt", {}, "elsewhere.txt"},
        {"sub/dir/", {}, "file"},
        {"..", {}, "file"},
        {"", {}, "file"},
        {"CON.txt", {}, "_CON.txt"},
        {"wh<at>:is|this?.txt", {}, "whatisthis.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        for (const QString &name : c.existing) write(folder.filePath(name), "old");
        const QString saved = save(c.name, folder.path());
        EXPECT_EQ(QFileInfo(saved).fileName(), c.saved);
        // The file name alone would also match for a copy that climbed out through "../", so the
        // folder is compared as well.
        EXPECT_EQ(QFileInfo(saved).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        EXPECT_EQ(read(saved), "the bytes of f1");
        for (const QString &name : c.existing) EXPECT_EQ(read(folder.filePath(name)), "old");
        // The fakes outlive each case, so the record for f1 must be replaced by the newest path
        // every time.
        EXPECT_EQ(reveal.getDownloadedPath("f1"), saved);
    }
}

TEST_F(SavingAttachments, MakesTheFolderAndReportsProgress) {
    QList<double> progress;
    const QString folder = downloads.filePath("not/yet/there");
    const QString saved = save("a.txt", folder, [&](double p) { progress << p; });
    EXPECT_EQ(saved, QDir(folder).filePath("a.txt"));
    EXPECT_EQ(progress, (QList<double>{0.5, 1.0}));
}

TEST_F(SavingAttachments, FailuresSaveNothingAndRecordNothing) {
    // The download fails.
    EXPECT_THROW(runTask(saveAttachmentCopy(files, reveal, "unknown", 0, "a.txt", downloads.path())), std::runtime_error);
    // The cache names a file that is gone.
    files.paths.insert("gone", cache.filePath("gone"));
    // Caught by hand because the message matters too; without ADD_FAILURE a save that wrongly
    // succeeded would pass unnoticed.
    try {
        runTask(saveAttachmentCopy(files, reveal, "gone", 0, "a.txt", downloads.path()));
        ADD_FAILURE() << "saved a missing file";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Source file not found");
    }
    // No folder to save into.
    EXPECT_THROW(runTask(saveAttachmentCopy(files, reveal, "f1", 0, "a.txt", QString())), std::runtime_error);
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
    EXPECT_TRUE(reveal.tracked.isEmpty());
}
