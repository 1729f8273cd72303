#pragma once

// Readable GoogleTest output for Qt values (a failed QString comparison otherwise prints bytes).
// Part of every test executable's precompiled header, so all test files print them alike.

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *out) { *out << '"' << bytes.toStdString() << '"'; }
