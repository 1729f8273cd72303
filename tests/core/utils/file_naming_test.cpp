/*
 * Checks how names received from outside become names for saved files. safeFileName reduces a name
 * to one cleaned path component, ensureImageExtension adds an extension from the MIME type, and
 * memeFileName does both for a title. resolveTargetFile then finds a free path in a folder without
 * creating it, so the caller does the writing.
 */
#include "core/utils/file_naming.h"

#include "async_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::runTask;

namespace {
// Creates an empty file. The ASSERT leaves only this helper, so a failure is reported but the
// calling test goes on.
void touch(const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}
} // namespace

TEST(FileNaming, HostileNamesBecomeSafeNames) {
    const QString longBase(300, QLatin1Char('a'));
    const QString emoji = QString::fromUtf8("😀");  // one surrogate pair
    struct Case {
        QString name;
        QString safe;
    };
    // Both slash styles separate path parts and only the last part counts; if nothing usable is
    // left the name is "file". Forbidden characters and trailing dots or spaces go. A Windows
    // device name is recognised in any case by the part before the first dot and gets an
    // underscore, while COM0 and CONSOLE are ordinary names. The limit of 200 includes the
    // extension: 196 + 4 for ".pdf".
    const std::vector<Case> cases = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\system32\\evil.dll", "evil.dll"},
        {"C:\\Users\\me\\photo.jpg", "photo.jpg"},
        {"dir/", "file"},
        {"..", "file"},
        {".", "file"},
        {"", "file"},
        {"...  ", "file"},
        {"a<b>c:d\"e|f?g*h.txt", "abcdefgh.txt"},
        {QStringLiteral("tab\there\nnew\x01line.txt"), "tabherenewline.txt"},
        {"name. . .", "name"},
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"Com1.tar.gz", "_Com1.tar.gz"},
        {"LPT9", "_LPT9"},
        {"NUL .txt", "_NUL .txt"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"COM0", "COM0"},
        {".bashrc", ".bashrc"},
        {longBase + ".pdf", QString(196, QLatin1Char('a')) + ".pdf"},
        {longBase, QString(200, QLatin1Char('a'))},
        // Invisible format characters go first: a reversed extension, isolates, zero-width spaces,
        // a byte-order mark, a soft hyphen, invisible tags. The joiners of scripts and emoji stay.
        {QString::fromUtf8("invoice\u202Efdp.exe"), "invoicefdp.exe"},
        {QString::fromUtf8("\u2067photo\u2069\u200B.png\uFEFF"), "photo.png"},
        {QString::fromUtf8("re\u00ADport\U000E0041.pdf"), "report.pdf"},
        {QString::fromUtf8("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \U0001F469\u200D\U0001F4BB.txt"),
         QString::fromUtf8("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \U0001F469\u200D\U0001F4BB.txt")},
        {QString::fromUtf8("\u202E"), "file"},
    };
    for (const auto &c : cases) EXPECT_EQ(safeFileName(c.name), c.safe) << c.name.toStdString();

    // A cut never leaves half of a surrogate pair.
    const QString emojis = QString(199, QLatin1Char('x')) + emoji + emoji;
    // The name has 199 + 2 + 2 = 203 units. A cut at 200 would split the first face, so it moves
    // back to 199.
    const QString cut = safeFileName(emojis);
    EXPECT_EQ(cut.size(), 199);
    EXPECT_FALSE(cut.back().isHighSurrogate());
    // The 60 placeholder characters become 60 faces of two units after 99 x's. With four units
    // kept for ".png", the cut at 196 falls 97 units into the faces, an odd number and so inside a
    // pair.
    const QString emojiBase = safeFileName(QString(99, QLatin1Char('x')) + QString(60, QChar(0)).replace(QChar(0), emoji) + ".png");
    EXPECT_LE(emojiBase.size(), 200);
    EXPECT_TRUE(emojiBase.endsWith(".png"));
    // Looks at the unit just before ".png", where half a pair would remain.
    EXPECT_FALSE(emojiBase.at(emojiBase.size() - 5).isHighSurrogate());
}

TEST(FileNaming, ResolveTargetFilePicksTheFirstFreeName) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    EXPECT_EQ(runTask(resolveTargetFile(folder, "report.pdf")), folder + "/report.pdf");
    touch(folder + "/report.pdf");
    // The number goes before the last extension and rises until a name is free.
    EXPECT_EQ(runTask(resolveTargetFile(folder, "report.pdf")), folder + "/report_(1).pdf");
    touch(folder + "/report_(1).pdf");
    EXPECT_EQ(runTask(resolveTargetFile(folder, "report.pdf")), folder + "/report_(2).pdf");

    touch(folder + "/README");
    EXPECT_EQ(runTask(resolveTargetFile(folder, "README")), folder + "/README_(1)");
    touch(folder + "/archive.tar.gz");
    // Only the last extension counts, so the number lands after ".tar".
    EXPECT_EQ(runTask(resolveTargetFile(folder, "archive.tar.gz")), folder + "/archive.tar_(1).gz");
    // The four are the files made by touch; resolving a name must not leave a file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);  // nothing was created
}

TEST(FileNaming, ResolveTargetFileStaysInsideTheFolder) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/downloads";
    ASSERT_TRUE(QDir().mkpath(folder));
    // A real file outside the folder, which the first name below would reach if its ".." were
    // followed.
    touch(dir.path() + "/secret.txt");
    const std::vector<QString> hostile = {"../secret.txt", "..", "/etc/passwd", "..\\..\\boot.ini", "sub/../../x"};
    for (const auto &name : hostile) {
        const QString path = runTask(resolveTargetFile(folder, name));
        // Compares the parent folder, so a path that climbs out or points into a subfolder fails.
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << name.toStdString();
    }
    // A dangling link in the folder is taken, so a save never writes through it.
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere.txt", folder + "/link.txt"));
    // The link's target does not exist, and QFile::exists answers false for such a link. A check
    // by that alone would treat the name as free.
    EXPECT_EQ(runTask(resolveTargetFile(folder, "link.txt")), folder + "/link_(1).txt");
    // A folder given with a trailing separator gives a clean path.
    EXPECT_EQ(runTask(resolveTargetFile(folder + "/", "a.txt")), folder + "/a.txt");
}

TEST(FileNaming, ImageExtensions) {
    struct Case {
        QString name, mime, result;
    };
    // A known image extension in any case is kept even if the MIME type disagrees. ".TIFF" is not
    // among them, so another is appended, and ".png" alone counts as a name without an extension.
    // The MIME type is trimmed, read without case and cut at its parameters; an unknown or empty
    // one gives ".png".
    const std::vector<Case> cases = {
        {"photo", "image/jpeg; charset=binary", "photo.jpg"},
        {"scan.TIFF", "image/png", "scan.TIFF.png"},
        {"Photo.JPG", "image/png", "Photo.JPG"},
        {".png", "image/gif", ".png.gif"},
        {"anim.gif", "image/webp", "anim.gif"},
        {"pic", " IMAGE/WEBP ", "pic.webp"},
        {"pic", "image/jpg", "pic.jpg"},
        {"pic", "application/octet-stream", "pic.png"},
        {"pic", "", "pic.png"},
    };
    for (const auto &c : cases) EXPECT_EQ(ensureImageExtension(c.name, c.mime), c.result) << c.name.toStdString();
}

TEST(FileNaming, MemeTitlesBecomeSafeBaseNames) {
    struct Case {
        QString title, mime, result;
    };
    // A blank title becomes "meme", but one whose last path part is unusable, such as
    // "cat.gif/..", becomes "file". An image extension already in the title wins over the MIME
    // type. A long title is cut so that the added extension still fits: 196 + 4 = 200.
    const std::vector<Case> cases = {
        {"", "image/gif", "meme.gif"},
        {"   ", "image/gif", "meme.gif"},
        {"Funny cat", "image/png", "Funny cat.png"},
        {"../../.config/autostart/run", "image/gif", "run.gif"},
        {"..\\..\\Startup\\evil.gif", "image/png", "evil.gif"},
        {"cat.gif/..", "image/gif", "file.gif"},
        {"a:b*c?", "image/webp", "abc.webp"},
        {"CON", "image/png", "_CON.png"},
        {QString(300, QLatin1Char('x')), "image/gif", QString(196, QLatin1Char('x')) + ".gif"},
    };
    for (const auto &c : cases) EXPECT_EQ(memeFileName(c.title, c.mime), c.result) << c.title.toStdString();

    // Saved under such a name, the file stays inside the target folder.
    QTemporaryDir dir;
    const QString folder = dir.path() + "/downloads";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Chains both steps as a save would: the title is reduced to "escape.gif" first and then
    // placed in the folder.
    const QString target = runTask(resolveTargetFile(folder, memeFileName("../../escape", "image/gif")));
    EXPECT_EQ(target, folder + "/escape.gif");
}
