// The journal's file: a header that names the format and its version, then the records one after
// the other, each its payload's length, a checksum and the payload. A record is whole or it is
// not there: reading stops at the first record that is torn (the file ends inside it) or damaged
// (its checksum does not match), and keeps every record before it. A length of zero ends the
// records: the writer lays out the file ahead of what it has written, and that room is zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::journal {

// "VORNELJ" and a line break, so that `head` shows what the file is.
inline constexpr std::string_view kMagic = "VORNELJ\n";
// The version this program writes and the newest it reads.
inline constexpr std::uint32_t kVersion = 1;
// The magic, the version and four bytes kept for later, zero.
inline constexpr std::size_t kHeaderSize = 16;
// Before each payload: its length and the checksum of the length and the payload, both 32-bit
// little-endian.
inline constexpr std::size_t kRecordHeaderSize = 8;
// The longest payload a record holds: the length must leave room for the header within 32 bits.
inline constexpr std::size_t kMaxPayload = (std::size_t{1} << 31) - kRecordHeaderSize;

// CRC-32 (the polynomial of zip and PNG), going on from `crc` over `bytes`.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

// The header of a journal of this version.
std::string header();

// The bytes a record of `payloadSize` takes in the file.
constexpr std::size_t recordSize(std::size_t payloadSize)
{
    return kRecordHeaderSize + payloadSize;
}

// Writes the record of `payload`, exactly recordSize(payload.size()) bytes, at `out`. The payload
// must not be empty (a zero length ends the records) nor longer than kMaxPayload.
void writeRecord(char* out, std::string_view payload);
// Appends the record of `payload` to `out`.
void appendRecord(std::string& out, std::string_view payload);

enum class FileKind {
    Journal,      // a journal of a version this program reads
    Empty,        // no byte at all, or a header cut short: a journal that was never written
    NotAJournal,  // some other file, or a header damaged
    NewerVersion, // a journal of a later program: it is left as it is
};

struct Contents {
    FileKind kind = FileKind::Empty;
    std::uint32_t version = 0;
    // The payloads of the whole records, in file order, pointing into the bytes read.
    std::vector<std::string_view> records;
    // Where the whole records end: a writer that goes on with this file writes from here.
    std::size_t end = 0;
    // Bytes after the whole records that are no clean end: a torn or damaged record.
    bool damaged = false;
};

// Reads a journal's bytes. Never throws for any content.
Contents readContents(std::string_view bytes);

} // namespace vornel::journal
