#include "core/journal/record_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace vornel::journal {

namespace {

// Eight tables, for eight bytes a step: table[k][b] is the CRC of the byte b followed by k zero
// bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
    CrcTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = makeCrcTables();

void putUint32(char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getUint32(const char* in)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

std::uint32_t recordCrc(const char* lengthBytes, std::string_view payload)
{
    return crc32(payload, crc32(std::string_view(lengthBytes, 4)));
}

} // namespace

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc)
{
    crc = ~crc;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
              kCrc[4][low >> 24] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string header()
{
    std::string h(kHeaderSize, '\0');
    std::memcpy(h.data(), kMagic.data(), kMagic.size());
    putUint32(h.data() + kMagic.size(), kVersion);
    return h;
}

void writeRecord(char* out, std::string_view payload)
{
    if (payload.empty() || payload.size() > kMaxPayload)
        throw std::length_error("journal record of no bytes or over 2 GB");
    putUint32(out, static_cast<std::uint32_t>(payload.size()));
    putUint32(out + 4, recordCrc(out, payload));
    std::memcpy(out + kRecordHeaderSize, payload.data(), payload.size());
}

void appendRecord(std::string& out, std::string_view payload)
{
    const std::size_t at = out.size();
    out.resize(at + recordSize(payload.size()));
    writeRecord(out.data() + at, payload);
}

Contents readContents(std::string_view bytes)
{
    Contents c;
    if (bytes.size() < kHeaderSize) {
        // A header cut short is a journal whose first write did not reach the disk, as long as
        // what is there is the start of one.
        const std::size_t n = std::min(bytes.size(), kMagic.size());
        c.kind =
            bytes.substr(0, n) == kMagic.substr(0, n) ? FileKind::Empty : FileKind::NotAJournal;
        return c;
    }
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        c.kind = FileKind::NotAJournal;
        return c;
    }
    c.version = getUint32(bytes.data() + kMagic.size());
    if (c.version > kVersion) {
        c.kind = FileKind::NewerVersion;
        return c;
    }
    if (c.version == 0) {
        c.kind = FileKind::NotAJournal;
        return c;
    }
    c.kind = FileKind::Journal;
    std::size_t at = kHeaderSize;
    while (bytes.size() - at >= kRecordHeaderSize) {
        const std::uint32_t length = getUint32(bytes.data() + at);
        if (length == 0)
            break;
        if (length > kMaxPayload || bytes.size() - at - kRecordHeaderSize < length) {
            c.damaged = true;
            break;
        }
        const std::string_view payload = bytes.substr(at + kRecordHeaderSize, length);
        if (recordCrc(bytes.data() + at, payload) != getUint32(bytes.data() + at + 4)) {
            c.damaged = true;
            break;
        }
        c.records.push_back(payload);
        at += recordSize(length);
    }
    c.end = at;
    // What follows a clean end must be the writer's zeros; a few bytes of a record header that
    // were cut short are a torn record.
    if (!c.damaged)
        for (std::size_t i = at; i < bytes.size(); ++i)
            if (bytes[i] != '\0') {
                c.damaged = true;
                break;
            }
    return c;
}

} // namespace vornel::journal
