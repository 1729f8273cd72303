/*
 * Builds the text and bytes of the two Windows scripts that finish an update. Paths pass through a
 * quoting step that rejects characters able to break out of a literal, then go into fixed script
 * lines joined with CRLF. The script host starts the batch file hidden and hands it the process
 * id; the batch file waits, copies, starts the program and deletes both scripts. Nothing here
 * touches the disk: the caller encodes each text with its matching function and writes it.
 */
#include "data/services/updater/update_scripts.h"

#include <QStringList>

namespace vintorra::updater {

namespace {

// A quotation mark would close the literal early and a line break would end the script line, so
// the rest of the path would be read as script code.
void requireSafe(const QString &path) {
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            throw UnsafeScriptPath(path);
    }
}

QString joinCrLf(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

} // namespace

UnsafeScriptPath::UnsafeScriptPath(const QString &path)
    : std::runtime_error(QStringLiteral("path cannot be written into a script: %1").arg(path).toStdString()) {}

QString batchQuoted(const QString &path) {
    requireSafe(path);
    QString escaped = path;
    // "C:\100%\app" is written as "C:\100%%\app", which cmd reads back as a single percent sign.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString vbsQuoted(const QString &text) {
    requireSafe(text);
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString installFolderOf(const QString &programPath) {
    const auto cut = programPath.lastIndexOf(QLatin1Char('\\'));
    // The separator itself is dropped: "C:\App\client.exe" gives "C:\App". The batch text adds it
    // back for the copy destination, so a program in a drive's root, "C:", becomes "C:\" again.
    return cut < 0 ? QStringLiteral(".") : programPath.left(cut);
}

QString programFileNameOf(const QString &programPath) {
    const auto cut = programPath.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? programPath : programPath.mid(cut + 1);
}

QString batchScriptText(const UpdateScriptPaths &paths) {
    const QString temp = paths.tempFolder;
    const QString scriptHost = batchQuoted(temp + QLatin1Char('\\') + QLatin1String(kScriptHostFileName));
    const QString failureMark = batchQuoted(temp + QLatin1Char('\\') + QLatin1String(kInstallFailureFileName));
    const QString install = installFolderOf(paths.programPath);
    // The process is ended by force only when the id still belongs to a program of our own name:
    // a bare id may have been reused by an unrelated process by then.
    const QString imageFilter = batchQuoted(QStringLiteral("IMAGENAME eq ") + programFileNameOf(paths.programPath));
    // The two xcopy paths go in through one arg() call, which fills both places at once; chained
    // calls could replace a "%2" that belongs to the first path. An xcopy error jumps past the
    // start command to the label that writes the note. Each branch ends with "(goto)", which makes
    // cmd leave the batch file, so it can delete itself without an error about the missing file.
    return joinCrLf({
        QStringLiteral("@echo off"),
        QStringLiteral("chcp 65001 > nul"),
        QStringLiteral("setlocal DisableDelayedExpansion"),
        QStringLiteral("set \"CURRENT_PID=%~1\""),
        QStringLiteral("timeout /t 3 /nobreak > nul"),
        QStringLiteral("taskkill /F /FI %1 /PID %CURRENT_PID% 2>nul").arg(imageFilter),
        QStringLiteral("timeout /t 2 /nobreak > nul"),
        QStringLiteral("xcopy %1 %2 /E /I /Y /Q > nul 2>&1")
            .arg(batchQuoted(paths.newAppFolder + QStringLiteral("\\*")), batchQuoted(install + QLatin1Char('\\'))),
        QStringLiteral("if errorlevel 1 goto copy_failed"),
        QStringLiteral("start \"\" %1").arg(batchQuoted(paths.programPath)),
        QStringLiteral("timeout /t 2 /nobreak > nul"),
        QStringLiteral("del %1 2>nul").arg(scriptHost),
        QStringLiteral("(goto) 2>nul & del \"%~f0\""),
        QStringLiteral(":copy_failed"),
        QStringLiteral("echo The new files could not be copied into the installation folder.> %1").arg(failureMark),
        QStringLiteral("del %1 2>nul").arg(scriptHost),
        QStringLiteral("(goto) 2>nul & del \"%~f0\""),
    });
}

QString scriptHostText(const UpdateScriptPaths &paths) {
    // The batch file is started by its bare name from the temporary folder, so no path passes
    // through cmd's command line, where "%" cannot be escaped. Only a numeric process id is passed on.
    return joinCrLf({
        QStringLiteral("If WScript.Arguments.Count > 0 Then"),
        QStringLiteral("    If IsNumeric(WScript.Arguments(0)) Then"),
        QStringLiteral("        Set WshShell = CreateObject(\"WScript.Shell\")"),
        QStringLiteral("        WshShell.CurrentDirectory = %1").arg(vbsQuoted(paths.tempFolder)),
        QStringLiteral("        WshShell.Run \"cmd.exe /d /c %1 \" & CLng(WScript.Arguments(0)), 0, False")
            .arg(QLatin1String(kBatchFileName)),
        QStringLiteral("        Set WshShell = Nothing"),
        QStringLiteral("    End If"),
        QStringLiteral("End If"),
    });
}

// No byte-order mark is added: cmd would take it as part of the first command.
QByteArray encodeBatchScript(const QString &text) { return text.toUtf8(); }

QByteArray encodeScriptHost(const QString &text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        // The low byte goes first whatever the machine's own byte order: U+042F is written as 2F
        // 04. A character outside the basic plane is two units, written one after the other.
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

} // namespace vintorra::updater
