/*
 * Checks two ways of putting an unpacked build in place: one writes scripts and starts a script
 * host, the other copies the files itself. Both get a folder through prepare() and act in
 * restart(). Starting a program and ending the client go through functions passed in, so the tests
 * record these calls instead of launching or exiting anything. The files are real but stay in a
 * temporary folder.
 */
#include "data/services/updater/in_place_update_installer.h"
#include "data/services/updater/script_update_installer.h"
#include "data/services/updater/update_scripts.h"

#include "async_helpers.h"
#include "manual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// A file that is missing or cannot be opened reads as empty, so a comparison with expected content
// fails instead of crashing.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    // QFile does not create missing folders, so the parents are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Launch {
    QString program;
    QStringList arguments;
};

} // namespace

TEST(ScriptUpdateInstaller, WritesBothScriptsAndStartsTheScriptHostWithTheProcessId) {
    QTemporaryDir temp;
    ManualClock clock;
    QList<Launch> launches;
    std::optional<int> exitCode;
    // 4242 is the process id that must come back as the script's argument below.
    ScriptUpdateInstaller installer({temp.path(), "C:\\App\\vintorra.exe", 4242, &clock, [&](int c) { exitCode = c; }},
                                    [&](const QString &p, const QStringList &a) {
                                        launches.append({p, a});
                                        return true;
                                    });
    // This folder is never created: for this installer prepare() only needs its path to write the
    // scripts.
    installer.prepare(temp.filePath("quorvalin-update-1/App"));
    const QByteArray batch = readAll(temp.filePath("quorvalin_update.bat"));
    const QByteArray host = readAll(temp.filePath("quorvalin_update.vbs"));
    EXPECT_TRUE(batch.startsWith("@echo off\r\n"));
    // These two bytes are the UTF-16 little-endian byte order mark, by which the script host
    // recognises the encoding.
    EXPECT_TRUE(host.startsWith("\xFF\xFE"));
    // An assertion rather than an expectation, because the path is dereferenced below.
    ASSERT_TRUE(installer.scriptHostPath());

    // Held as a pending task because restart() waits on the manual clock, which only this test
    // moves. The launch has already happened before any time passes.
    Pending<void> restart(installer.restart());
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, "wscript.exe");
    EXPECT_EQ(launches[0].arguments, QStringList({*installer.scriptHostPath(), "4242"}));
    // The client ends 500 ms after the launch: nothing at 499, the exit call at 499 + 1.
    clock.advance(499ms);
    EXPECT_FALSE(exitCode);
    clock.advance(1ms);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(restart.done());
}

TEST(ScriptUpdateInstaller, WithoutPreparedScriptsTheClientJustEnds) {
    QTemporaryDir temp;
    ManualClock clock;
    bool launched = false;
    std::optional<int> exitCode;
    ScriptUpdateInstaller installer({temp.path(), "C:\\App\\vintorra.exe", 1, &clock, [&](int c) { exitCode = c; }},
                                    [&](const QString &, const QStringList &) { return launched = true; });
    // Can be run straight to its end because, with nothing to launch, there is no wait on the
    // clock.
    runTask(installer.restart());
    EXPECT_FALSE(launched);
    EXPECT_EQ(exitCode, 0);
}

TEST(ScriptUpdateInstaller, TheNoteOfAFailedCopyIsReadOnceAndRemoved) {
    QTemporaryDir temp;
    ManualClock clock;
    ScriptUpdateInstaller installer({temp.path(), "C:\\App\\v.exe", 1, &clock, [](int) {}},
                                    [](const QString &, const QStringList &) { return true; });
    EXPECT_FALSE(installer.takePreviousFailure());
    writeFile(temp.filePath(updater::kInstallFailureFileName), "The new files could not be copied.\r\n");
    // The line break at the end of the note is trimmed.
    EXPECT_EQ(installer.takePreviousFailure(), QString("The new files could not be copied."));
    // Removing the note keeps the same failure from being reported again at the next start.
    EXPECT_FALSE(QFile::exists(temp.filePath(updater::kInstallFailureFileName)));
    EXPECT_FALSE(installer.takePreviousFailure());
}

TEST(InPlaceUpdateInstaller, CopiesTheNewBuildOverTheInstallationThenStartsIt) {
    QTemporaryDir temp;
    ManualClock clock;
    writeFile(temp.filePath("install/vintorra"), "old");
    // Not part of the new build, so it must survive: the copy adds and replaces files but does not
    // clear the folder.
    writeFile(temp.filePath("install/keep.txt"), "kept");
    writeFile(temp.filePath("new/vintorra"), "new");
    writeFile(temp.filePath("new/lib/x.so"), "lib");
    QList<Launch> launches;
    std::optional<int> exitCode;
    InPlaceUpdateInstaller installer({temp.path(), temp.filePath("install/vintorra"), 1, &clock,
                                      [&](int c) { exitCode = c; }},
                                     [&](const QString &p, const QStringList &a) {
                                         launches.append({p, a});
                                         return true;
                                     });
    installer.prepare(temp.filePath("new"));
    // Finishes without the clock being moved, unlike the script installer after prepare().
    runTask(installer.restart());
    EXPECT_EQ(readAll(temp.filePath("install/vintorra")), "new");
    // The lib folder did not exist in the installation, so the copy has to create it.
    EXPECT_EQ(readAll(temp.filePath("install/lib/x.so")), "lib");
    EXPECT_EQ(readAll(temp.filePath("install/keep.txt")), "kept");
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, temp.filePath("install/vintorra"));
    EXPECT_EQ(exitCode, 0);
}

TEST(InPlaceUpdateInstaller, AFailedCopyLeavesTheInstallationAndTheClientAlone) {
    QTemporaryDir temp;
    ManualClock clock;
    writeFile(temp.filePath("install/vintorra"), "old");
    writeFile(temp.filePath("new/vintorra"), "new");
    // A folder where a file must go makes the copy fail.
    QDir().mkpath(temp.filePath("install/lib/x.so.update-new/blocker"));
    // The new file is first written beside its target with ".update-new" added to the name. The
    // folder made above occupies that name, and its content keeps it from being an empty folder.
    writeFile(temp.filePath("new/lib/x.so"), "lib");
    bool launched = false;
    std::optional<int> exitCode;
    InPlaceUpdateInstaller installer({temp.path(), temp.filePath("install/vintorra"), 1, &clock,
                                      [&](int c) { exitCode = c; }},
                                     [&](const QString &, const QStringList &) { return launched = true; });
    installer.prepare(temp.filePath("new"));
    EXPECT_THROW(runTask(installer.restart()), std::runtime_error);
    // The program file had nothing in its way, yet it is still the old one: a single failed file
    // keeps the others from being replaced.
    EXPECT_EQ(readAll(temp.filePath("install/vintorra")), "old");
    EXPECT_FALSE(launched);
    // No exit call means the client keeps running, and the caller learns of the failure from the
    // exception.
    EXPECT_FALSE(exitCode);
}
