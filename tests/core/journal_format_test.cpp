// The journal's records: whole or not there. A journal cut at any byte, or with any byte of a
// record changed, reads as the records before the one it harms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/journal/record_format.h"

using namespace vornel::journal;

namespace {

const std::vector<std::string> kPayloads = {"commit 12.50 +", std::string(300, 'x'), "u"};

std::string journalOf(const std::vector<std::string>& payloads)
{
    std::string bytes = header();
    for (const std::string& p : payloads)
        appendRecord(bytes, p);
    return bytes;
}

std::vector<std::string> recordsOf(const Contents& c)
{
    return {c.records.begin(), c.records.end()};
}

} // namespace

TEST(JournalFormat, a_journal_reads_back_its_records)
{
    const std::string bytes = journalOf(kPayloads);
    const Contents c = readContents(bytes);
    EXPECT_EQ(c.kind, FileKind::Journal);
    EXPECT_EQ(c.version, kVersion);
    EXPECT_EQ(recordsOf(c), kPayloads);
    EXPECT_EQ(c.end, bytes.size());
    EXPECT_FALSE(c.damaged);
}

TEST(JournalFormat, the_writers_zeros_after_the_records_are_a_clean_end)
{
    const std::string bytes = journalOf(kPayloads);
    const std::string laidOut = bytes + std::string(5000, '\0');
    const Contents c = readContents(laidOut);
    EXPECT_EQ(recordsOf(c), kPayloads);
    EXPECT_EQ(c.end, bytes.size());
    EXPECT_FALSE(c.damaged);
}

// Every byte offset: a journal cut there keeps exactly the records that end at or before it.
TEST(JournalFormat, a_journal_cut_at_any_byte_keeps_the_whole_records_before_the_cut)
{
    const std::string bytes = journalOf(kPayloads);
    std::vector<std::size_t> ends = {kHeaderSize};
    for (const std::string& p : kPayloads)
        ends.push_back(ends.back() + recordSize(p.size()));
    for (std::size_t cut = kHeaderSize; cut <= bytes.size(); ++cut) {
        const Contents c = readContents(std::string_view(bytes).substr(0, cut));
        std::size_t whole = 0;
        while (whole < kPayloads.size() && ends[whole + 1] <= cut)
            ++whole;
        ASSERT_EQ(c.kind, FileKind::Journal) << cut;
        EXPECT_EQ(c.records.size(), whole) << "cut at " << cut;
        EXPECT_EQ(c.end, ends[whole]) << "cut at " << cut;
        EXPECT_EQ(c.damaged, cut != ends[whole]) << "cut at " << cut;
    }
}

// Every byte of the last two records changed in turn: the records before the changed one stay.
TEST(JournalFormat, a_changed_byte_ends_the_records_at_the_record_it_is_in)
{
    const std::string bytes = journalOf(kPayloads);
    const std::size_t second = kHeaderSize + recordSize(kPayloads[0].size());
    const std::size_t third = second + recordSize(kPayloads[1].size());
    for (std::size_t at = second; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x5A);
        const Contents c = readContents(changed);
        const std::size_t kept = at < third ? 1 : 2;
        ASSERT_LE(c.records.size(), kept) << "byte " << at;
        EXPECT_EQ(c.records.size(), kept) << "byte " << at;
        EXPECT_TRUE(c.damaged) << "byte " << at;
    }
}

TEST(JournalFormat, files_that_are_no_journal_of_this_version_are_told_apart)
{
    std::string newer = journalOf(kPayloads);
    newer[kMagic.size()] = static_cast<char>(kVersion + 1);
    std::string versionZero = header();
    versionZero[kMagic.size()] = 0;
    const struct {
        const char* what;
        std::string bytes;
        FileKind kind;
    } cases[] = {
        {"no byte", "", FileKind::Empty},
        {"a header cut short", header().substr(0, 5), FileKind::Empty},
        {"the whole header", header(), FileKind::Journal},
        {"a newer version", newer, FileKind::NewerVersion},
        {"version 0", versionZero, FileKind::NotAJournal},
        {"a tape file", "                 12.50 +\r\n", FileKind::NotAJournal},
        {"a few other bytes", "VOR\n", FileKind::NotAJournal},
    };
    for (const auto& c : cases) {
        const Contents read = readContents(c.bytes);
        EXPECT_EQ(read.kind, c.kind) << c.what;
        EXPECT_TRUE(read.records.empty()) << c.what;
    }
}

TEST(JournalFormat, the_checksum_is_crc32)
{
    // The check value of CRC-32 over "123456789".
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("6789", crc32("12345")), 0xCBF43926u);
}

// Against CRC-32 worked out a bit at a time, at every length around the eight and the 64 bytes
// the checksum takes a step, from every start in memory, and going on from a part at every cut.
TEST(JournalFormat, the_checksum_agrees_with_crc32_a_bit_at_a_time_at_every_length_and_cut)
{
    const auto bitwise = [](std::string_view bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (const char b : bytes) {
            c ^= static_cast<unsigned char>(b);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    std::string bytes;
    for (int i = 0; i < 700; ++i)
        bytes.push_back(static_cast<char>((i * 151 + 7) & 0xFF));
    for (std::size_t start = 0; start < 8; ++start)
        for (std::size_t n = 0; start + n <= bytes.size(); ++n) {
            const std::string_view part = std::string_view(bytes).substr(start, n);
            ASSERT_EQ(crc32(part), bitwise(part)) << start << " " << n;
        }
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
        ASSERT_EQ(crc32(std::string_view(bytes).substr(cut),
                        crc32(std::string_view(bytes).substr(0, cut))),
                  bitwise(bytes))
            << cut;
}
