/*
 * Packs the given entries into a zip archive held in a growable libzip memory source, then reads
 * that source back into a byte array. Entries are only queued while the loop runs; the archive's
 * bytes come into being in zip_close, so reading back has to follow it. A libzip failure ends in a
 * std::runtime_error.
 */
#include "zip_builder.h"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vintorra::testing {

namespace {

// The text is copied before zip_error_fini, because the string from zip_error_strerror belongs to
// the error object.
[[noreturn]] void fail(const char *what, zip_error_t *error) {
    std::string text = std::string("buildZip: ") + what + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(text);
}

// 1980-01-01, the earliest time the format can hold: archives do not depend on when they were made.
constexpr time_t kTimeStamp = 315532800;

} // namespace

QByteArray buildZip(const QList<ZipEntry> &entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) fail("no buffer", &error);
    // The archive writes into `target`; the extra reference keeps it readable after zip_close.
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        fail("cannot open", &error);
    }
    // Copies the codes first, as zip_get_error points into the archive that zip_discard destroys.
    // fail throws, so nothing after a call of discard runs.
    const auto discard = [&](const char *what) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        zip_source_free(target);
        fail(what, &error);
    };

    for (const ZipEntry &entry : entries) {
        // libzip reads the bytes at zip_close; `entries` outlives it.
        zip_source_t *data = zip_source_buffer(archive, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
        if (!data) discard("no entry source");
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds.
            zip_source_free(data);
            discard("cannot add an entry");
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // A Unix mode goes into the upper 16 bits: 0100755 is 0x81ED, stored as 0x81ED0000.
        // Without one, 0x10 marks a name ending in "/" as a DOS directory.
        const bool attributesSet =
            entry.unixMode
                ? zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, *entry.unixMode << 16) == 0
                : zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_DOS, entry.name.endsWith(u'/') ? 0x10 : 0) == 0;
        if (!attributesSet || zip_file_set_mtime(archive, at, kTimeStamp, 0) != 0) discard("cannot describe an entry");
    }
    if (zip_close(archive) != 0) discard("cannot write");

    QByteArray out;
    if (zip_source_open(target) != 0) {
        zip_error_set(&error, ZIP_ER_READ, 0);
        zip_source_free(target);
        fail("cannot read back", &error);
    }
    char chunk[16384];
    zip_int64_t n;
    while ((n = zip_source_read(target, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<qsizetype>(n));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    // The error object is already finished here, so fail can no longer be used.
    if (n < 0) throw std::runtime_error("buildZip: cannot read back");
    return out;
}

} // namespace vintorra::testing
