#pragma once

#include "platform/PlatformError.h"

#include <expected>

#include <archive.h>
#include <archive_entry.h>

namespace talvorn::platform {

// libarchive is opened on first use (see SystemLibrary), once for every tool that reads or writes
// archives: the archive listing, the teleprompter's Word and OpenDocument scripts and the updater. Its
// filters bring compressors (lzma, lz4, bzip2, zstd) and libxml2 that no start needs. These are the
// functions its users call, all through the one table below (one name a line, in order).
#define TALVORN_ARCHIVE_FUNCTIONS(X) \
    X(archive_entry_filetype) \
    X(archive_entry_hardlink) \
    X(archive_entry_is_encrypted) \
    X(archive_entry_pathname) \
    X(archive_entry_pathname_utf8) \
    X(archive_entry_perm) \
    X(archive_entry_set_pathname) \
    X(archive_entry_set_perm) \
    X(archive_entry_size) \
    X(archive_entry_size_is_set) \
    X(archive_error_string) \
    X(archive_format_name) \
    X(archive_read_add_passphrase) \
    X(archive_read_data) \
    X(archive_read_data_block) \
    X(archive_read_data_skip) \
    X(archive_read_format_capabilities) \
    X(archive_read_free) \
    X(archive_read_new) \
    X(archive_read_next_header) \
    X(archive_read_open_filename) \
    X(archive_read_open_filenames) \
    X(archive_read_open_memory) \
    X(archive_read_support_filter_all) \
    X(archive_read_support_format_all) \
    X(archive_read_support_format_raw) \
    X(archive_read_support_format_zip) \
    X(archive_write_close) \
    X(archive_write_data_block) \
    X(archive_write_disk_new) \
    X(archive_write_disk_set_options) \
    X(archive_write_finish_entry) \
    X(archive_write_free) \
    X(archive_write_header)

struct ArchiveFunctions {
#define TALVORN_ARCHIVE_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_ARCHIVE_FUNCTIONS(TALVORN_ARCHIVE_SLOT)
#undef TALVORN_ARCHIVE_SLOT
};

// The functions once libarchive and every one of them were found, or a sentence saying what failed.
// A failed load is tried again on the next call, so a library installed meanwhile is taken without a
// restart. Any thread.
std::expected<const ArchiveFunctions*, PlatformError> archiveLibrary();

} // namespace talvorn::platform
