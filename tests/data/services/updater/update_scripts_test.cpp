/*
 * Pins down, character for character, the two scripts that install an update on Windows, plus the
 * quoting, path and encoding helpers used with them. The VBScript starts the batch file hidden and
 * hands on the process id; the batch file ends the program, copies the new files over the
 * installation folder and starts it again. The texts are compared whole, so a change to wording,
 * quoting or line endings has to be made here as well.
 */
#include "data/services/updater/update_scripts.h"

#include <gtest/gtest.h>

using namespace vintorra::updater;

namespace {

// The paths mix Cyrillic letters, spaces, a lone percent sign, an ampersand and a complete %PATH%,
// so that both scripts have to cope with each of them.
const UpdateScriptPaths kPaths{
    QStringLiteral("C:\\Users\\Иван 100%\\AppData\\Local\\Temp"),
    QStringLiteral("C:\\Users\\Иван 100%\\AppData\\Local\\Temp\\quorvalin-update-1700000000000\\Vintorra"),
    QStringLiteral("C:\\Program Files\\R&D %PATH%\\vintorra_platform_ui.exe"),
};

} // namespace

TEST(UpdateScripts, BatchFileTextIsExact) {
    // Percent signs that belong to a path are doubled, because cmd would otherwise expand them:
    // "R&D %PATH%" becomes "R&D %%PATH%%". The script's own %~1, %CURRENT_PID% and %~f0 stay
    // single, as they are meant to expand. The "(goto) 2>nul" ends the batch context first, so cmd
    // does not look for the next line of a file that has just deleted itself.
    const QString expected = QStringLiteral(
        "@echo off\r\n"
        "chcp 65001 > nul\r\n"
        "setlocal DisableDelayedExpansion\r\n"
        "set \"CURRENT_PID=%~1\"\r\n"
        "timeout /t 3 /nobreak > nul\r\n"
        "taskkill /F /FI \"IMAGENAME eq vintorra_platform_ui.exe\" /PID %CURRENT_PID% 2>nul\r\n"
        "timeout /t 2 /nobreak > nul\r\n"
        "xcopy \"C:\\Users\\Иван 100%%\\AppData\\Local\\Temp\\quorvalin-update-1700000000000\\Vintorra\\*\" "
        "\"C:\\Program Files\\R&D %%PATH%%\\\" /E /I /Y /Q > nul 2>&1\r\n"
        "if errorlevel 1 goto copy_failed\r\n"
        "start \"\" \"C:\\Program Files\\R&D %%PATH%%\\vintorra_platform_ui.exe\"\r\n"
        "timeout /t 2 /nobreak > nul\r\n"
        "del \"C:\\Users\\Иван 100%%\\AppData\\Local\\Temp\\quorvalin_update.vbs\" 2>nul\r\n"
        "(goto) 2>nul & del \"%~f0\"\r\n"
        ":copy_failed\r\n"
        "echo The new files could not be copied into the installation folder.> "
        "\"C:\\Users\\Иван 100%%\\AppData\\Local\\Temp\\quorvalin_update_failed.txt\"\r\n"
        "del \"C:\\Users\\Иван 100%%\\AppData\\Local\\Temp\\quorvalin_update.vbs\" 2>nul\r\n"
        "(goto) 2>nul & del \"%~f0\"\r\n");
    EXPECT_EQ(batchScriptText(kPaths), expected);
}

TEST(UpdateScripts, ScriptHostTextIsExact) {
    // VBScript gives percent signs no meaning in a string, so here they stay single. The batch
    // file is named without a folder, which is why CurrentDirectory has to be set before Run.
    const QString expected = QStringLiteral(
        "If WScript.Arguments.Count > 0 Then\r\n"
        "    If IsNumeric(WScript.Arguments(0)) Then\r\n"
        "        Set WshShell = CreateObject(\"WScript.Shell\")\r\n"
        "        WshShell.CurrentDirectory = \"C:\\Users\\Иван 100%\\AppData\\Local\\Temp\"\r\n"
        "        WshShell.Run \"cmd.exe /d /c quorvalin_update.bat \" & CLng(WScript.Arguments(0)), 0, False\r\n"
        "        Set WshShell = Nothing\r\n"
        "    End If\r\n"
        "End If\r\n");
    EXPECT_EQ(scriptHostText(kPaths), expected);
}

TEST(UpdateScripts, PathsThatCannotBeQuotedAreRefused) {
    // A quote would close the quoted path early and a line break would begin a new script line.
    for (const QString &bad : {QStringLiteral("C:\\a\"b"), QStringLiteral("C:\\a\r\nb")}) {
        EXPECT_THROW(batchQuoted(bad), UnsafeScriptPath);
        EXPECT_THROW(vbsQuoted(bad), UnsafeScriptPath);
        UpdateScriptPaths paths = kPaths;
        paths.newAppFolder = bad;
        EXPECT_THROW(batchScriptText(paths), UnsafeScriptPath);
    }
    // These characters need no escape: ^ and & are plain inside quotes, and ! is plain while
    // delayed expansion is off.
    EXPECT_EQ(batchQuoted("C:\\a!b^c&d"), "\"C:\\a!b^c&d\"");
}

TEST(UpdateScripts, FoldersAndNamesFollowTheLastBackslash) {
    EXPECT_EQ(installFolderOf("C:\\App\\vintorra.exe"), "C:\\App");
    EXPECT_EQ(installFolderOf("vintorra.exe"), ".");
    EXPECT_EQ(programFileNameOf("C:\\App\\vintorra.exe"), "vintorra.exe");
    EXPECT_EQ(programFileNameOf("vintorra.exe"), "vintorra.exe");
}

TEST(UpdateScripts, EncodingsKeepNonAsciiPaths) {
    EXPECT_EQ(encodeBatchScript("Иван"), QString("Иван").toUtf8());
    const QByteArray host = encodeScriptHost("Ив");
    // FF FE marks UTF-16 little endian, low byte first: U+0418 is 18 04 and U+0432 is 32 04.
    EXPECT_EQ(host, QByteArray("\xFF\xFE\x18\x04\x32\x04", 6));
}
