#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace vintorra::updater {

// The Windows install step: a batch file that waits for the client to end, copies the new build over
// the installation and starts it again, and a script-host file that runs the batch file without a
// console window. The texts are built here, apart from the file system, so they can be checked
// exactly on any platform.

inline constexpr char kBatchFileName[] = "quorvalin_update.bat";
inline constexpr char kScriptHostFileName[] = "quorvalin_update.vbs";
// Written by the batch file when the copy failed; the next start reads and removes it.
inline constexpr char kInstallFailureFileName[] = "quorvalin_update_failed.txt";

// A path that cannot be written into a script safely (a quotation mark or a line break).
class UnsafeScriptPath : public std::runtime_error {
public:
    explicit UnsafeScriptPath(const QString &path);
};

struct UpdateScriptPaths {
    QString tempFolder;    // Windows form, no trailing separator
    QString newAppFolder;  // the folder of the new program inside the extraction folder
    QString programPath;   // the running program's full path
};

// A path as a double-quoted batch literal: "%" is doubled so cmd does not expand it; delayed
// expansion is off in the script, so "!" stays literal; & | < > ^ are literal inside quotes.
QString batchQuoted(const QString &path);
// A text as a VBScript string literal ("" for each ").
QString vbsQuoted(const QString &text);

// The installation folder: the program path up to its last "\" ("." without one).
QString installFolderOf(const QString &programPath);
// The program's file name: the part after the last "\" (the whole path without one).
QString programFileNameOf(const QString &programPath);

// Lines end in CRLF: cmd mis-reads labels and jumps in LF-only batch files.
QString batchScriptText(const UpdateScriptPaths &paths);
QString scriptHostText(const UpdateScriptPaths &paths);

// Encodings the two interpreters read without mangling non-ASCII paths (a Cyrillic user name in
// the temporary folder is common): the batch file as UTF-8 (it switches cmd to code page 65001
// first), the script-host file as UTF-16LE with a byte-order mark.
QByteArray encodeBatchScript(const QString &text);
QByteArray encodeScriptHost(const QString &text);

} // namespace vintorra::updater
