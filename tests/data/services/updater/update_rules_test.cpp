/*
 * Tests the rules that decide whether an update is offered and accepted: comparing versions,
 * allowing an address, reading a feed entry and unpacking an archive. Most are tables of inputs
 * with the expected result, so a new rule usually means a new row. Only the extraction tests touch
 * the disk, each in its own temporary folder.
 */
#include "data/services/updater/update_url_policy.h"
#include "data/services/updater/update_version.h"
#include "data/services/updater/zip_extractor.h"
#include "domain/entities/app_update_info.h"
#include "core/utils/json_reader.h"

#include "json_helpers.h"
#include "zip_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::updater;

TEST(UpdateVersion, BuildNumbersDecideWhenBothArePositiveElseVersions) {
    struct Case {
        const char *installedVersion, *installedBuild, *feedVersion, *feedBuild;
        bool newer;
    };
    // Build numbers count only if both are positive; "0", empty text and "abc" all lead to
    // comparing versions. That comparison is numeric by part, so 1.10 is newer than 1.9.
    const Case cases[] = {
        {"2.5.58", "58", "2.5.57", "59", true},   // a higher build wins over a lower version text
        {"2.5.58", "58", "2.6.0", "", true},      // no feed build: versions decide
        {"2.5.58", "58", "2.5.58", "58", false},
        {"2.5.58", "58", "9.0.0", "57", false},   // a lower build loses despite a higher version
        {"2.5.58", "abc", "2.5.59", "1", true},   // installed build not numeric: versions decide
        {"2.5.58", "abc", "2.5.58", "99", false},
        {"1.9", "0", "1.10", "0", true},
        {"1.2", "", "1.2.0", "", false},
        {"2.0.0", "", "2.0.0-beta", "", false},   // "0-beta" reads as 0
        {"", "", "0.0.1", "", true},              // unknown installed version
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isNewerVersion(c.installedVersion, c.installedBuild, c.feedVersion, c.feedBuild), c.newer)
            << c.installedVersion << "+" << c.installedBuild << " vs " << c.feedVersion << "+" << c.feedBuild;
    }
    // A missing part counts as 0, so "1.2" equals "1.2.0".
    EXPECT_EQ(compareSemVer("1.2", "1.2.0"), 0);
    EXPECT_GT(compareSemVer("1.10", "1.9"), 0);
    // "x" reads as 0, which makes this 1.0.3 against 1.0.4.
    EXPECT_LT(compareSemVer("1.x.3", "1.0.4"), 0);
}

TEST(UpdateUrlPolicy, HttpsEverywherePlainHttpOnlyOnLoopback) {
    // The scheme is matched without regard to case. Plain http passes for any 127.x.x.x address,
    // localhost and ::1, but not for a private network address or a host name that merely begins
    // with 127.0.0.1.
    const std::pair<const char *, bool> cases[] = {
        {"https://updates.quorvalin.app/desktop/updates.json", true},
        {"HTTPS://cdn.example.com/a.zip", true},
        {"http://updates.quorvalin.app/desktop/updates.json", false},
        {"http://127.0.0.1:18480/desktop/updates.json", true},
        {"http://127.8.9.10/a.zip", true},
        {"http://localhost:8080/a.zip", true},
        {"http://[::1]:8080/a.zip", true},
        {"http://127.0.0.1.attacker.example/a.zip", false},
        {"http://10.0.0.1/a.zip", false},
        {"ftp://127.0.0.1/a.zip", false},
        {"file:///tmp/a.zip", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto &[url, allowed] : cases) EXPECT_EQ(isAllowedUpdateUrl(QUrl(url)), allowed) << url;
}

TEST(AppUpdateInfo, ReadsTheWindowsEntryStrictly) {
    const auto info = AppUpdateInfo::fromJson(vintorra::testing::jsonObject(R"({"version":"2.6.0","build_number":"60",
        "download_url":"https://x/y.zip","file_size":1234,"release_notes":"Новое","mandatory":true,
        "sha256":"ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789"})"));
    EXPECT_EQ(info.version, "2.6.0");
    EXPECT_EQ(info.buildNumber, QString("60"));
    EXPECT_EQ(info.fileSize, 1234);
    EXPECT_TRUE(info.mandatory);
    // The digest is sent in mixed case and stored in lower case, so it can be compared directly
    // with a lower-case hex digest.
    EXPECT_EQ(info.sha256, QString("abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"));

    // All fields may be absent: text becomes empty, the flag false, and the size stays unset
    // rather than 0.
    const auto empty = AppUpdateInfo::fromJson({});
    EXPECT_EQ(empty.version, "");
    EXPECT_FALSE(empty.mandatory);
    EXPECT_FALSE(empty.fileSize);

    // Strict means no conversion: a number is not taken as text, nor text as a flag or a number. A
    // digest of the wrong length raises the same error although its type is right.
    for (const char *bad : {R"({"build_number":59})", R"({"mandatory":"yes"})", R"({"file_size":"12"})",
                            R"({"sha256":"abc"})"}) {
        EXPECT_THROW(AppUpdateInfo::fromJson(vintorra::testing::jsonObject(bad)), json::JsonTypeError) << bad;
    }
}

TEST(ZipExtractor, EntryNamesThatLeaveTheFolderAreRefused) {
    // Backslashes count as separators, and "." and empty parts are dropped, so "./app//lib\\x.dll"
    // becomes "app/lib/x.dll".
    const std::pair<const char *, const char *> accepted[] = {
        {"app/vintorra.exe", "app/vintorra.exe"},
        {"./app//lib\\x.dll", "app/lib/x.dll"},
        {"dir/", "dir"},
    };
    for (const auto &[name, path] : accepted) EXPECT_EQ(safeEntryPath(name), path) << name;
    // Besides climbing and absolute paths, this covers a drive prefix without a slash, a name with
    // nothing left after clean-up ("./") and a control character.
    for (const char *name : {"../evil", "a/../../evil", "a\\..\\..\\evil", "/etc/passwd", "\\evil", "C:evil",
                             "C:\\Windows\\evil", "..", "./", "a/\x01b"}) {
        EXPECT_THROW(safeEntryPath(name), ZipExtractError) << name;
    }
}

TEST(ZipExtractor, UnpacksNestedFilesAndKeepsTheExecutableBit) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The octal mode 0100755 marks a regular file with execute permission; entries with nullopt
    // give no mode.
    f.write(vintorra::testing::buildZip({{"Vintorra/", {}, std::nullopt},
                               {"Vintorra/vintorra_platform_ui", "binary", 0100755},
                               {"Vintorra/data/readme.txt", "hello", std::nullopt}}));
    // Closing writes out buffered bytes, so the extractor sees the complete archive.
    f.close();
    const QStringList written = extractZip(archive, dir.filePath("out"));
    // Only files are listed, in archive order; the "Vintorra/" folder entry is not.
    EXPECT_EQ(written, QStringList({"Vintorra/vintorra_platform_ui", "Vintorra/data/readme.txt"}));
    QFile readme(dir.filePath("out/Vintorra/data/readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(readme.readAll(), "hello");
    EXPECT_TRUE(QFileInfo(dir.filePath("out/Vintorra/vintorra_platform_ui")).isExecutable());
}

TEST(ZipExtractor, AHostileArchiveWritesNothingAtAll) {
    struct Case {
        const char *what;
        QList<vintorra::testing::ZipEntry> entries;
    };
    // The good file comes first on purpose. An extractor that checked each entry just before
    // writing it would already have left ok.txt behind, so all entries must be checked before the
    // first write.
    const Case cases[] = {
        {"parent", {{"ok.txt", "fine", std::nullopt}, {"../escaped.txt", "bad", std::nullopt}}},
        {"backslash parent", {{"ok.txt", "fine", std::nullopt}, {"x\\..\\..\\escaped.txt", "bad", std::nullopt}}},
        {"absolute", {{"ok.txt", "fine", std::nullopt}, {"/tmp/escaped.txt", "bad", std::nullopt}}},
        {"symlink", {{"ok.txt", "fine", std::nullopt}, {"link", "/etc", 0120777}}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.zip");
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vintorra::testing::buildZip(c.entries));
        f.close();
        // Two levels deep, so an entry that climbs out by one level lands in "out", still inside
        // the temporary folder, where the test can look for it.
        const QString out = dir.filePath("out/inner");
        EXPECT_THROW(extractZip(archive, out), ZipExtractError) << c.what;
        EXPECT_FALSE(QFile::exists(out + "/ok.txt")) << c.what;
        EXPECT_FALSE(QFile::exists(dir.filePath("out/escaped.txt"))) << c.what;
        EXPECT_FALSE(QFile::exists(dir.filePath("escaped.txt"))) << c.what;
    }
}

TEST(ZipExtractor, NotAZipFails) {
    QTemporaryDir dir;
    QFile f(dir.filePath("a.tar.gz"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x1f\x8b not a zip");
    f.close();
    // A file that is no archive raises the same error type as a refused entry, so a caller can
    // handle both in one place.
    EXPECT_THROW(extractZip(dir.filePath("a.tar.gz"), dir.filePath("out")), ZipExtractError);
}
