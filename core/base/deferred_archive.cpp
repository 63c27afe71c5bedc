// Forwarding definitions for the libarchive functions the core uses: the library (and the
// compressors it pulls in) is loaded when the first archive is opened, not at start-up.
#include <archive.h>
#include <archive_entry.h>

#include "core/base/deferred_library.h"

namespace {

// `Function` is the pointer type the symbol is cast to. Nothing checks the cast at run time, so
// the callers derive the type from the libarchive header's own declaration.
template <typename Function>
Function real(const char* name) {
    // The number in the library name is its binary interface version; the headers this is built
    // with must describe that same interface.
    return reinterpret_cast<Function>(brindleaf::deferredLibrary::symbol("libarchive.so.13", name));
}

}  // namespace

extern "C" {

// The pattern for all the functions below. The definition has the library's own name and C
// linkage, so callers link to it as if to libarchive. Inside `decltype` the name gives just the
// type and calls nothing. The static local does the lookup on the first call, safely across
// threads, and later calls go straight through the pointer. The string must match the function's
// name, as the compiler can't compare the two.
__LA_MODE_T archive_entry_filetype(struct archive_entry* p0) {
    static const auto function = real<decltype(&archive_entry_filetype)>("archive_entry_filetype");
    return function(p0);
}

// Null for an entry that isn't a hard link. The text belongs to the entry, so it must be copied if
// it is to outlive it.
const char* archive_entry_hardlink(struct archive_entry* p0) {
    static const auto function = real<decltype(&archive_entry_hardlink)>("archive_entry_hardlink");
    return function(p0);
}

// As with the hard link, the text belongs to the entry.
const char* archive_entry_pathname(struct archive_entry* p0) {
    static const auto function = real<decltype(&archive_entry_pathname)>("archive_entry_pathname");
    return function(p0);
}

__LA_MODE_T archive_entry_perm(struct archive_entry* p0) {
    static const auto function = real<decltype(&archive_entry_perm)>("archive_entry_perm");
    return function(p0);
}

void archive_entry_set_hardlink(struct archive_entry* p0, const char* p1) {
    static const auto function = real<decltype(&archive_entry_set_hardlink)>("archive_entry_set_hardlink");
    function(p0, p1);
}

void archive_entry_set_pathname(struct archive_entry* p0, const char* p1) {
    static const auto function = real<decltype(&archive_entry_set_pathname)>("archive_entry_set_pathname");
    function(p0, p1);
}

void archive_entry_set_perm(struct archive_entry* p0, __LA_MODE_T p1) {
    static const auto function = real<decltype(&archive_entry_set_perm)>("archive_entry_set_perm");
    function(p0, p1);
}

// Tells nothing by itself when the archive gives no size; `archive_entry_size_is_set` tells that
// case from a true size of 0.
la_int64_t archive_entry_size(struct archive_entry* p0) {
    static const auto function = real<decltype(&archive_entry_size)>("archive_entry_size");
    return function(p0);
}

int archive_entry_size_is_set(struct archive_entry* p0) {
    static const auto function = real<decltype(&archive_entry_size_is_set)>("archive_entry_size_is_set");
    return function(p0);
}

// The text belongs to the archive handle, so it must be read before the handle is freed.
const char* archive_error_string(struct archive* p0) {
    static const auto function = real<decltype(&archive_error_string)>("archive_error_string");
    return function(p0);
}

// The result is signed: above 0 it is the number of bytes read, 0 is the end of the entry's data,
// and below 0 is an error code.
la_ssize_t archive_read_data(struct archive* p0, void* p1, size_t p2) {
    static const auto function = real<decltype(&archive_read_data)>("archive_read_data");
    return function(p0, p1, p2);
}

// Hands out a block through the three pointers: its address, its size and its offset in the entry.
// The memory stays the library's and holds until the next read from the archive. Offsets may jump
// ahead where a file has holes.
int archive_read_data_block(struct archive* p0, const void** p1, size_t* p2, la_int64_t* p3) {
    static const auto function = real<decltype(&archive_read_data_block)>("archive_read_data_block");
    return function(p0, p1, p2, p3);
}

// Ends the life of the handle, and of the entry that `archive_read_next_header` gave out for it.
int archive_read_free(struct archive* p0) {
    static const auto function = real<decltype(&archive_read_free)>("archive_read_free");
    return function(p0);
}

// A handle begins here, so for reading this is the call that first brings in the library.
struct archive* archive_read_new() {
    static const auto function = real<decltype(&archive_read_new)>("archive_read_new");
    return function();
}

// The entry belongs to the archive and is used again for the next header, so nothing may be kept
// from it by pointer. Data of the previous entry that wasn't read is skipped.
int archive_read_next_header(struct archive* p0, struct archive_entry** p1) {
    static const auto function = real<decltype(&archive_read_next_header)>("archive_read_next_header");
    return function(p0, p1);
}

// The filters and formats must be enabled on the handle before this call, since opening picks from
// those. `p2` is the block size for reading.
int archive_read_open_filename(struct archive* p0, const char* p1, size_t p2) {
    static const auto function = real<decltype(&archive_read_open_filename)>("archive_read_open_filename");
    return function(p0, p1, p2);
}

// Each filter is enabled by its own function, so an archive in a compression that has no call made
// for it isn't recognised.
int archive_read_support_filter_bzip2(struct archive* p0) {
    static const auto function =
        real<decltype(&archive_read_support_filter_bzip2)>("archive_read_support_filter_bzip2");
    return function(p0);
}

int archive_read_support_filter_gzip(struct archive* p0) {
    static const auto function = real<decltype(&archive_read_support_filter_gzip)>("archive_read_support_filter_gzip");
    return function(p0);
}

int archive_read_support_filter_xz(struct archive* p0) {
    static const auto function = real<decltype(&archive_read_support_filter_xz)>("archive_read_support_filter_xz");
    return function(p0);
}

int archive_read_support_format_gnutar(struct archive* p0) {
    static const auto function =
        real<decltype(&archive_read_support_format_gnutar)>("archive_read_support_format_gnutar");
    return function(p0);
}

int archive_read_support_format_tar(struct archive* p0) {
    static const auto function = real<decltype(&archive_read_support_format_tar)>("archive_read_support_format_tar");
    return function(p0);
}

// Zip compresses its entries itself, so it doesn't depend on the filters above.
int archive_read_support_format_zip(struct archive* p0) {
    static const auto function = real<decltype(&archive_read_support_format_zip)>("archive_read_support_format_zip");
    return function(p0);
}

// For a disk writer, closing also applies what had to wait until the files were written, such as
// the final permissions of folders; its result can therefore report a failure.
int archive_write_close(struct archive* p0) {
    static const auto function = real<decltype(&archive_write_close)>("archive_write_close");
    return function(p0);
}

// Takes the address, size and offset in the form `archive_read_data_block` gives them, so blocks
// can be passed on with their holes kept.
la_ssize_t archive_write_data_block(struct archive* p0, const void* p1, size_t p2, la_int64_t p3) {
    static const auto function = real<decltype(&archive_write_data_block)>("archive_write_data_block");
    return function(p0, p1, p2, p3);
}

// Makes a writer that creates files on disk instead of an archive; its options must be set before
// the first header is written.
struct archive* archive_write_disk_new() {
    static const auto function = real<decltype(&archive_write_disk_new)>("archive_write_disk_new");
    return function();
}

// `p1` is a set of flags joined by bitwise or, and a call replaces the flags set before.
int archive_write_disk_set_options(struct archive* p0, int p1) {
    static const auto function = real<decltype(&archive_write_disk_set_options)>("archive_write_disk_set_options");
    return function(p0, p1);
}

int archive_write_disk_set_standard_lookup(struct archive* p0) {
    static const auto function =
        real<decltype(&archive_write_disk_set_standard_lookup)>("archive_write_disk_set_standard_lookup");
    return function(p0);
}

// Completes the entry begun by `archive_write_header`, after its last data block.
int archive_write_finish_entry(struct archive* p0) {
    static const auto function = real<decltype(&archive_write_finish_entry)>("archive_write_finish_entry");
    return function(p0);
}

// Closes the writer if that hasn't been done; the handle can't be used afterwards.
int archive_write_free(struct archive* p0) {
    static const auto function = real<decltype(&archive_write_free)>("archive_write_free");
    return function(p0);
}

// Begins an entry: the header comes first, then its data blocks, then
// `archive_write_finish_entry`. A changed path or permission must be set on the entry before this
// call.
int archive_write_header(struct archive* p0, struct archive_entry* p1) {
    static const auto function = real<decltype(&archive_write_header)>("archive_write_header");
    return function(p0, p1);
}

}  // extern "C"
