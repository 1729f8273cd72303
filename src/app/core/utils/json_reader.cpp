#include "core/utils/json_reader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace vintorra::json {

JsonTypeError::JsonTypeError(QString key, QString expected, QString actual)
    : std::runtime_error(QStringLiteral("JSON key \"%1\": expected %2, got %3").arg(key, expected, actual).toStdString()),
      m_key(std::move(key)),
      m_expected(std::move(expected)),
      m_actual(std::move(actual)) {}

QString JsonTypeError::message() const { return QString::fromStdString(what()); }

bool isInteger(const QJsonValue &value) {
    if (!value.isDouble()) return false;
    // The parser keeps integral literals as 64-bit integers; only those come back as LongLong.
    return value.toVariant().typeId() == QMetaType::LongLong;
}

QString kindName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return isInteger(value) ? QStringLiteral("integer") : QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

namespace {

// The counters and indexes of the conversation records must refuse a real number, yet Qt's parser
// stores 3.0 and 3e0 as the integer 3. Only the text tells them apart, so the text is scanned for
// number literals written with a fraction or an exponent under these keys.
bool isStrictCounterKey(QByteArrayView key) {
    static constexpr std::array<std::string_view, 9> keys{
        "unread_count",         "mention_count",          "last_message_index",
        "last_read_index",      "reply_count",            "reaction_count",
        "reply_cursor_msg_index", "reaction_cursor_msg_index", "attention_cursor_msg_index"};
    const std::string_view k(key.data(), size_t(key.size()));
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}

// One step from a container to a value inside it: a key of an object or an index of an array.
struct PathStep {
    QByteArrayView key; // empty for an array element
    qsizetype index = -1;
};
using Path = std::vector<PathStep>;

// Walks well-formed JSON text (the parser has accepted it) and returns the paths of the values that
// sit under a strict counter key and are written as real numbers. A frame without any such literal
// (nearly every frame) costs one pass over its bytes and no allocation beyond the path stack.
std::vector<Path> realCounterLiterals(QByteArrayView text) {
    std::vector<Path> found;
    Path path;
    struct Frame {
        bool isObject;
        qsizetype index;
    };
    std::vector<Frame> containers;
    QByteArrayView lastString;
    bool expectKey = false;
    const char *data = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        switch (c) {
        case '{':
        case '[':
            containers.push_back({c == '{', 0});
            path.push_back({});
            expectKey = c == '{';
            if (c == '[') path.back().index = 0;
            break;
        case '}':
        case ']':
            containers.pop_back();
            path.pop_back();
            expectKey = false;
            break;
        case ',':
            if (!containers.empty() && !containers.back().isObject) path.back().index = ++containers.back().index;
            expectKey = !containers.empty() && containers.back().isObject;
            break;
        case ':':
            if (!path.empty()) path.back().key = lastString;
            expectKey = false;
            break;
        case '"': {
            const qsizetype start = i + 1;
            for (++i; i < n && data[i] != '"'; ++i) {
                if (data[i] == '\\') ++i;
            }
            lastString = text.sliced(start, std::min(i, n) - start);
            break;
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                bool real = false;
                while (i + 1 < n) {
                    const char d = data[i + 1];
                    if (d == '.' || d == 'e' || d == 'E') real = true;
                    else if (!(d == '-' || d == '+' || (d >= '0' && d <= '9'))) break;
                    ++i;
                }
                const bool underKey = !containers.empty() && containers.back().isObject && !expectKey;
                if (real && underKey && isStrictCounterKey(path.back().key)) found.push_back(path);
            }
            break;
        }
    }
    return found;
}

// A quick look for any key ending in "_count" or "_index" whose value is written with a fraction or an
// exponent. Nearly no frame has one: only the colons are visited (found with memchr), most are
// dismissed by the first character after them, and only a frame that may hold one is walked.
bool mayHoldRealCounter(QByteArrayView text) {
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (auto *colon = static_cast<const char *>(std::memchr(begin, ':', size_t(text.size()))); colon;
         colon = static_cast<const char *>(std::memchr(colon + 1, ':', size_t(end - colon - 1)))) {
        const char *v = colon + 1;
        while (v < end && space(*v)) ++v;
        bool real = false;
        for (; v < end; ++v) {
            const char c = *v;
            if (c == '.' || c == 'e' || c == 'E') {
                real = true;
                break;
            }
            if (!(c == '-' || c == '+' || (c >= '0' && c <= '9'))) break;
        }
        if (!real) continue;
        const char *k = colon - 1;
        while (k >= begin && space(*k)) --k;
        if (k < begin || *k != '"') continue;
        const QByteArrayView key(begin, k - begin);
        if (key.endsWith("_count") || key.endsWith("_index")) return true;
    }
    return false;
}

// A nudge away from zero keeps the value for lenient reads (cut toward zero it is the same number)
// while the integer reads see a fraction and refuse it.
QJsonValue markedReal(double value) {
    if (std::abs(value) >= 4503599627370496.0) return value; // no fraction representable; left alone
    return std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
}

QJsonValue replacedAt(const QJsonValue &node, const Path &path, size_t depth) {
    if (depth == path.size()) return node.isDouble() ? markedReal(node.toDouble()) : node;
    const PathStep &step = path[depth];
    if (node.isObject() && step.index < 0) {
        QJsonObject object = node.toObject();
        const QString key = QString::fromUtf8(step.key);
        object.insert(key, replacedAt(object.value(key), path, depth + 1));
        return object;
    }
    if (node.isArray() && step.index >= 0 && step.index < node.toArray().size()) {
        QJsonArray array = node.toArray();
        array.replace(step.index, replacedAt(array.at(step.index), path, depth + 1));
        return array;
    }
    return node;
}

} // namespace

std::optional<QJsonObject> parseObject(QByteArrayView text, QString *error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) *error = parseError.errorString();
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error) *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    if (!mayHoldRealCounter(text)) return doc.object();
    const std::vector<Path> reals = realCounterLiterals(text);
    if (reals.empty()) return doc.object();
    QJsonValue root = doc.object();
    for (const Path &path : reals) root = replacedAt(root, path, 0);
    return root.toObject();
}

namespace {

inline bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

[[noreturn]] void fail(QLatin1StringView key, const char *expected, const QJsonValue &actual) {
    throw JsonTypeError(QString(key), QString::fromLatin1(expected), kindName(actual));
}

qint64 truncateToInt(QLatin1StringView key, const QJsonValue &v) {
    if (isInteger(v)) return v.toInteger();
    const double d = v.toDouble();
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d <= -9.2233720368547758e18) fail(key, "integer-sized number", v);
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

std::optional<QString> optString(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isString()) fail(key, "string", v);
    return v.toString();
}

std::optional<bool> optBool(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isBool()) fail(key, "bool", v);
    return v.toBool();
}

std::optional<qint64> optInt(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!isInteger(v)) fail(key, "integer", v);
    return v.toInteger();
}

std::optional<qint64> optIntTruncated(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isDouble()) fail(key, "number", v);
    return truncateToInt(key, v);
}

std::optional<double> optNumber(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isDouble()) fail(key, "number", v);
    return v.toDouble();
}

std::optional<QJsonObject> optObject(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isObject()) fail(key, "object", v);
    return v.toObject();
}

std::optional<QJsonArray> optArray(const QJsonObject &obj, QLatin1StringView key) {
    const QJsonValue v = obj.value(key);
    if (isAbsent(v)) return std::nullopt;
    if (!v.isArray()) fail(key, "array", v);
    return v.toArray();
}

QString stringOr(const QJsonObject &obj, QLatin1StringView key, const QString &fallback) {
    return optString(obj, key).value_or(fallback);
}
bool boolOr(const QJsonObject &obj, QLatin1StringView key, bool fallback) { return optBool(obj, key).value_or(fallback); }
qint64 intOr(const QJsonObject &obj, QLatin1StringView key, qint64 fallback) { return optInt(obj, key).value_or(fallback); }
qint64 intTruncatedOr(const QJsonObject &obj, QLatin1StringView key, qint64 fallback) {
    return optIntTruncated(obj, key).value_or(fallback);
}
double numberOr(const QJsonObject &obj, QLatin1StringView key, double fallback) {
    return optNumber(obj, key).value_or(fallback);
}
QJsonObject objectOr(const QJsonObject &obj, QLatin1StringView key, const QJsonObject &fallback) {
    return optObject(obj, key).value_or(fallback);
}
QJsonArray arrayOr(const QJsonObject &obj, QLatin1StringView key, const QJsonArray &fallback) {
    return optArray(obj, key).value_or(fallback);
}

QString requireString(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optString(obj, key);
    if (!v) fail(key, "string", obj.value(key));
    return *v;
}

qint64 requireInt(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optInt(obj, key);
    if (!v) fail(key, "integer", obj.value(key));
    return *v;
}

bool requireBool(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optBool(obj, key);
    if (!v) fail(key, "bool", obj.value(key));
    return *v;
}

QJsonObject requireObject(const QJsonObject &obj, QLatin1StringView key) {
    auto v = optObject(obj, key);
    if (!v) fail(key, "object", obj.value(key));
    return *v;
}

QStringList stringList(const QJsonObject &obj, QLatin1StringView key) {
    QStringList out;
    const auto arr = optArray(obj, key);
    if (!arr) return out;
    out.reserve(arr->size());
    for (const QJsonValue &e : *arr) {
        if (!e.isString()) fail(key, "array of strings", e);
        out.append(e.toString());
    }
    return out;
}

} // namespace vintorra::json
