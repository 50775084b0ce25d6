#include "core/journal/record_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__GNUC__) && defined(__x86_64__)
#define VORNEL_CRC_CLMUL 1
__attribute__((target("sse4.1,pclmul"))) inline __m128i load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the constants k, folded onto `next`.
__attribute__((target("sse4.1,pclmul"))) inline __m128i fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                         _mm_clmulepi64_si128(x, k, 0x00));
}

// CRC-32 of 64 bytes or more, a multiple of 16, by carry-less multiplication: four lanes of 16
// bytes folded 64 bytes a step, then into one, then reduced (Barrett) to 32 bits; the constants
// are the powers of x modulo the polynomial, bit-reflected, that the folds and the reduction
// take. `crc` is the register as it stands (not inverted).
__attribute__((target("sse4.1,pclmul"))) std::uint32_t crcFolded(const unsigned char* p,
                                                                 std::size_t n, std::uint32_t crc)
{
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold(x1, k, load(p));
        x2 = fold(x2, k, load(p + 16));
        x3 = fold(x3, k, load(p + 32));
        x4 = fold(x4, k, load(p + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = fold(x1, k, load(p));
    // 128 bits to 64.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
    // Barrett to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

const bool kHasClmul = [] {
    __builtin_cpu_init(); // this may run before the library's own start-up has done it
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();
#endif

} // namespace

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc)
{
    crc = ~crc;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
#ifdef VORNEL_CRC_CLMUL
    // A snapshot's, a load's or a reopen's record of many lines.
    if (n >= 256 && kHasClmul) {
        const std::size_t folded = n & ~std::size_t{15};
        crc = crcFolded(p, folded, crc);
        p += folded;
        n -= folded;
    }
#endif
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
