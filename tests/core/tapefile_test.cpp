// Tape files: the bytes of a file and the lines they give, the save that never harms the old
// file, the error texts of failed opens, reads and writes, and files no one would write by hand.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/errors.h"
#include "core/tape.h"
#include "core/tapefile.h"
#include "expect_error.h"
#include "in_child.h"
#include "row_name.h"
#include "tape_lines.h"
#include "test_files.h"

using namespace vornel;
using vornel::testing::entriesOf;
using vornel::testing::errorOf;
using vornel::testing::inChild;
using vornel::testing::linesOf;
using vornel::testing::readBytes;
using vornel::testing::readLines;
using vornel::testing::tapeOf;
using vornel::testing::TempFolder;
using vornel::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

using vornel::testing::kDashes;
using vornel::testing::kStars;

// The format's rule, byte by byte, as a check of the buffered reader.
std::vector<std::string> referenceSplit(std::string_view b)
{
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < b.size(); ++i) {
        char c = b[i];
        if (c == 26)
            break;
        if (c == '\r') {
            out.push_back(cur);
            cur.clear();
            if (i + 1 < b.size() && b[i + 1] == '\n')
                ++i;
            continue;
        }
        cur += c;
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// The sanitizers' runtime keeps memory of its own, which distorts the measures of memory: they
// are checked in the normal build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

struct SplitCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

std::vector<SplitCase> splitCases()
{
    using namespace std::string_literals;
    return {
        {"empty file", "", {}},
        {"only a byte 26", "\x1a", {}},
        {"last line without line end", "abc", {"abc"}},
        {"CR LF ends a line", "abc\r\n", {"abc"}},
        {"two lines", "12.50 +\r\n7 -\r\n", {"12.50 +", "7 -"}},
        {"empty line between", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"only an empty line", "\r\n", {""}},
        {"total rule then an empty line", kStars + "\r\n\r\n", {kStars, ""}},
        {"CR alone ends a line", "a\rb\r", {"a", "b"}},
        {"CR alone at the end", "\r", {""}},
        {"LF alone is a character", "a\nb\n", {"a\nb\n"}},
        {"only an LF", "\n", {"\n"}},
        {"LF after CR LF starts the next line", "a\r\n\nb", {"a", "\nb"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"byte 26 in the third line",
         "a\r\nb\r\ncd\x1a"
         "ef\r\ng\r\n",
         {"a", "b", "cd"}},
        {"byte 26 at a line start", "a\r\n\x1a\r\nb", {"a"}},
        {"byte 26 right after a CR", "a\r\x1a\nb", {"a"}},
        {"NUL and high bytes taken as they are",
         "\0\xff\x01 x\r\n\x80"s,
         {"\0\xff\x01 x"s, "\x80"}},
        {"300 characters", std::string(300, '7') + "\r\n", {std::string(300, '7')}},
        {"longer than 4095", std::string(5000, 'x') + "\r\ny", {std::string(5000, 'x'), "y"}},
    };
}

} // namespace

class TapeFileBytes : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TapeFileBytes, bytes_give_the_lines_the_format_says_for_every_buffer_size)
{
    const SplitCase& c = GetParam();
    TempFolder dir;
    EXPECT_EQ(referenceSplit(c.bytes), c.lines);
    // Small buffers put every line end, CR LF pair and byte 26 across a buffer's edge.
    for (std::size_t size : {1u, 2u, 3u, 7u, 65536u}) {
        SCOPED_TRACE("buffer " + std::to_string(size));
        TapeFileReader r(std::string_view(c.bytes), size);
        std::vector<std::string> got;
        std::string_view line;
        while (r.next(line))
            got.emplace_back(line);
        EXPECT_EQ(got, c.lines);
        // The same lines in batches into a tape, which takes over the lines longer than the
        // buffer; blocks of at most 4 bytes of text put a block's end between any two lines.
        TapeFileReader batches(std::string_view(c.bytes), size);
        Tape tape(19, 4);
        tape.appendLinesFrom(batches);
        EXPECT_EQ(linesOf(tape), c.lines);
    }
    std::string path = dir.path("case.tap");
    writeBytes(path, c.bytes);
    EXPECT_EQ(readLines(path), c.lines);
}

INSTANTIATE_TEST_SUITE_P(TapeFileFormat, TapeFileBytes, ::testing::ValuesIn(splitCases()),
                         vornel::testing::RowName());

// A line longer than the reader's buffer is read into a string of its own size, which becomes
// the tape's text: the tape holds it once, with no room to spare.
TEST(TapeFileFormat, a_line_longer_than_the_buffer_is_held_once)
{
    const std::string longLine(100000, 'w');
    const std::string bytes = "12.50 +\r\n" + longLine + "\r\n7 -";
    TapeFileReader reader(std::string_view(bytes), 4096);
    Tape tape;
    tape.appendLinesFrom(reader);
    EXPECT_EQ(linesOf(tape), (std::vector<std::string>{"12.50 +", longLine, "7 -"}));
    EXPECT_LE(tape.memoryUsed(), longLine.size() + 1024);
}

TEST(TapeFileFormat, lines_are_written_with_cr_lf_and_read_back_the_same)
{
    TempFolder dir;
    std::string path = dir.path("round.tap");
    std::vector<std::string> lines = {"                 12.50 +",
                                      kDashes,
                                      "                 12.50 =",
                                      "",
                                      kStars,
                                      "  x\n y",
                                      std::string(10000, '9') + " /",
                                      std::string("\0\x7f\xfe", 3)};
    writeTapeFile(path, tapeOf(lines));
    std::string expected;
    for (const auto& l : lines)
        expected += l + "\r\n";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(readLines(path), lines);
}

TEST(TapeFileFormat, an_empty_tape_writes_an_empty_file)
{
    TempFolder dir;
    std::string path = dir.path("empty.tap");
    writeBytes(path, "old content\r\n");
    writeTapeFile(path, Tape());
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_TRUE(readLines(path).empty());
}

TEST(TapeFileFormat, random_lines_round_trip)
{
    TempFolder dir;
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> lines(rng() % 50);
        for (auto& l : lines) {
            l.resize(rng() % 40);
            for (auto& ch : l) {
                do
                    ch = static_cast<char>(rng());
                while (ch == '\r' || ch == 26);
            }
        }
        std::string path = dir.path("r.tap");
        writeTapeFile(path, tapeOf(lines));
        ASSERT_EQ(readLines(path), lines) << "round " << round;
    }
}

// A file that is cut short, grows or is written again while a load reads it is a failed read:
// the load would otherwise hold part of one version and part of another. The change comes after
// the reader's first piece, which is smaller than the file.
TEST(TapeFileErrors, a_file_that_changes_while_it_is_read_is_a_failed_read)
{
    TempFolder dir;
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "                 12.50 +\r\n";
    const std::string path = dir.path("week.tap");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"cut short", [&] { ASSERT_EQ(::truncate(path.c_str(), 100), 0); }},
        {"grown", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "1.00 +\r\n"; }},
        // Written again in place, the same size: only its time of change tells.
        {"written again",
         [&] {
             std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(static_cast<std::streamoff>(bytes.size() - 10));
             f << "7";
             f.close();
             const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
         }},
    };
    for (const auto& c : cases) {
        writeBytes(path, bytes);
        TapeFileReader reader(path, 4096);
        std::string_view line;
        ASSERT_TRUE(reader.next(line));
        c.change();
        const std::string error = errorOf<FileError>([&] {
            while (reader.next(line)) {
            }
            reader.close();
        });
        EXPECT_EQ(error, std::string(c.what) == "nothing" ? "" : "File changed while it was read")
            << c.what;
    }
}

TEST(TapeFileErrors, texts_from_the_error_numbers)
{
    EXPECT_STREQ(FileError(ENOENT).what(), "File not found");
    EXPECT_STREQ(FileError(EMFILE).what(), "Too many open files");
    EXPECT_STREQ(FileError(EACCES).what(), "File access denied");
    EXPECT_STREQ(FileError(ENOSPC).what(), "I/O error 28");
    EXPECT_STREQ(FileError(EIO).what(), "I/O error 5");
    EXPECT_STREQ(FileError::invalidFilename(ENOENT).what(), "Invalid filename");
}

TEST(TapeFileErrors, missing_file_and_missing_folder)
{
    TempFolder dir;
    EXPECT_EQ(errorOf([&] { readLines(dir.path("nothing.tap")); }), "File not found");
    EXPECT_EQ(errorOf([&] { readLines(dir.path("no/such/folder/a.tap")); }), "Invalid filename");
    EXPECT_EQ(errorOf([&] { writeTapeFile(dir.path("no/such/folder/a.tap"), tapeOf({"1 +"})); }),
              "Invalid filename");
    EXPECT_FALSE(fs::exists(dir.path("no")));
}

TEST(TapeFileErrors, a_folder_read_as_a_file_is_denied)
{
    TempFolder dir;
    fs::create_directory(dir.path("sub.tap"));
    Tape t;
    t.append("kept");
    EXPECT_EQ(errorOf([&] { readTapeFile(dir.path("sub.tap"), t); }), "File access denied");
    EXPECT_EQ(errorOf([&] { writeTapeFile(dir.path("sub.tap"), t); }), "File access denied");
    EXPECT_EQ(linesOf(t), std::vector<std::string>{"kept"});
}

// Root passes every permission check, so the save is made by a child that has given up root.
TEST(TapeFileErrors, a_folder_without_write_permission_is_denied)
{
    TempFolder dir;
    std::string locked = dir.path("locked");
    fs::create_directory(locked);
    writeBytes(locked + "/old.tap", "old\r\n");
    ::chmod((locked + "/old.tap").c_str(), 0644);
    ::chmod(locked.c_str(), 0555);
    std::string r = inChild([&]() -> std::string {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "skip: cannot give up root";
        std::string a = errorOf([&] { writeTapeFile(locked + "/new.tap", tapeOf({"1 +"})); });
        // The old file is writable, but its folder takes no new file beside it.
        std::string b = errorOf([&] { writeTapeFile(locked + "/old.tap", tapeOf({"1 +"})); });
        return a + "|" + b;
    });
    if (r.rfind("skip:", 0) == 0)
        GTEST_SKIP() << r;
    EXPECT_EQ(r, "File access denied|File access denied");
    EXPECT_EQ(readBytes(locked + "/old.tap"), "old\r\n");
    EXPECT_EQ(entriesOf(locked), std::vector<std::string>{"old.tap"});
}

TEST(TapeFileErrors, too_many_open_files)
{
#if defined(__SANITIZE_ADDRESS__)
    // UBSan checks the type of an object through a pipe of its own: with every descriptor taken
    // it cannot make one, and reports each constructed error as an object of no type.
    GTEST_SKIP() << "the sanitizers' runtime needs a free file descriptor";
#endif
    TempFolder dir;
    writeBytes(dir.path("a.tap"), "1 +\r\n");
    std::string r = inChild([&]() -> std::string {
        // Every descriptor up to the limit is taken: the next open fails.
        rlimit lim{16, 16};
        if (::setrlimit(RLIMIT_NOFILE, &lim) != 0)
            return "skip: setrlimit";
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        return errorOf([&] { readLines(dir.path("a.tap")); }) + "|" +
               errorOf([&] { writeTapeFile(dir.path("a.tap"), tapeOf({"2 +"})); });
    });
    if (r.rfind("skip:", 0) == 0)
        GTEST_SKIP() << r;
    EXPECT_EQ(r, "Too many open files|Too many open files");
    EXPECT_EQ(readBytes(dir.path("a.tap")), "1 +\r\n");
}

TEST(TapeFileSave, a_replaced_file_keeps_its_mode_and_a_new_file_follows_the_umask)
{
    TempFolder dir;
    std::string path = dir.path("kept.tap");
    writeBytes(path, "old\r\n");
    ::chmod(path.c_str(), 0640);
    writeTapeFile(path, tapeOf({"new"}));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(path), "new\r\n");

    mode_t old = ::umask(022);
    writeTapeFile(dir.path("fresh.tap"), tapeOf({"x"}));
    ::umask(old);
    ASSERT_EQ(::stat(dir.path("fresh.tap").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"fresh.tap", "kept.tap"}));
}

TEST(TapeFileSave, a_symbolic_link_stays_a_link_to_the_saved_file)
{
    TempFolder dir;
    writeBytes(dir.path("real.tap"), "old\r\n");
    fs::create_symlink("real.tap", dir.path("link.tap"));
    writeTapeFile(dir.path("link.tap"), tapeOf({"new"}));
    EXPECT_TRUE(fs::is_symlink(dir.path("link.tap")));
    EXPECT_EQ(readBytes(dir.path("real.tap")), "new\r\n");
}

// A small tmpfs of its own, mounted in a child's private mount namespace so that nothing is
// left mounted whatever happens.
TEST(TapeFileSave, a_full_file_system_shows_io_error_28_and_leaves_the_old_file_whole)
{
    TempFolder dir;
    std::string mnt = dir.path("small");
    fs::create_directory(mnt);
    std::string r = inChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("skip: no mount namespace: ") + std::strerror(errno);
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
        std::string path = mnt + "/tape.tap";
        std::vector<std::string> small = {"                 12.50 +", "                  7.00 -"};
        writeTapeFile(path, tapeOf(small));
        std::string before = readBytes(path);
        Tape big;
        for (int i = 0; i < 10000; ++i)
            big.append("                 12.50 +");
        std::string e = errorOf([&] { writeTapeFile(path, big); });
        std::string after = readBytes(path);
        std::string entries;
        for (const auto& n : entriesOf(mnt))
            entries += n + ";";
        return e + "|" + (after == before ? "old file whole" : "old file changed") + "|" + entries;
    });
    if (r.rfind("skip:", 0) == 0)
        GTEST_SKIP() << r;
    EXPECT_EQ(r, "I/O error 28|old file whole|tape.tap;");
}

namespace {

// The peak resident memory grown by `action`, measured from a reset high-water mark.
long peakGrowthKb(const std::function<void()>& action)
{
    auto field = [](const char* name) {
        std::ifstream f("/proc/self/status");
        std::string key;
        long v = -1;
        while (f >> key) {
            if (key == name) {
                f >> v;
                break;
            }
        }
        return v;
    };
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = field("VmRSS:");
    action();
    long peak = field("VmHWM:");
    return peak - before;
}

void expectLoadsAsTheFormatSays(const std::string& what, const std::string& path,
                                const std::vector<std::string>& expected)
{
    SCOPED_TRACE(what);
    std::size_t size = fs::file_size(path);
    Tape t;
    readTapeFile(path, t);
    EXPECT_EQ(linesOf(t), expected);
    // A small constant covers the fixed cost of an almost empty tape.
    EXPECT_LE(t.memoryUsed(), 3 * size + 1024) << "file of " << size << " bytes";
}

} // namespace

TEST(TapeFileOddFiles, random_bytes_nul_bytes_cr_only_and_lf_only)
{
    TempFolder dir;
    std::string path = dir.path("odd.tap");
    std::mt19937 rng(99);
    for (int round = 0; round < 10; ++round) {
        std::string b(1 + rng() % 200000, '\0');
        for (auto& c : b)
            c = static_cast<char>(rng());
        writeBytes(path, b);
        expectLoadsAsTheFormatSays("random bytes, round " + std::to_string(round), path,
                                   referenceSplit(b));
    }
    std::string nuls(100000, '\0');
    writeBytes(path, nuls);
    expectLoadsAsTheFormatSays("NUL bytes", path, {nuls});
    // A file of nothing but CRs is all empty lines: the tape's index costs four bytes a line
    // there, more than three times the file's one byte a line.
    writeBytes(path, std::string(100000, '\r'));
    EXPECT_EQ(readLines(path), std::vector<std::string>(100000, ""));
    std::string crLines;
    for (int i = 0; i < 1000; ++i)
        crLines += std::to_string(i) + " +\r";
    writeBytes(path, crLines);
    expectLoadsAsTheFormatSays("CR line ends", path, referenceSplit(crLines));
    EXPECT_EQ(readLines(path).size(), 1000u);
    std::string lfLines;
    for (int i = 0; i < 1000; ++i)
        lfLines += std::to_string(i) + " +\n";
    writeBytes(path, lfLines);
    expectLoadsAsTheFormatSays("LF line ends: one line", path, {lfLines});
}

TEST(TapeFileOddFiles, byte_26_at_every_position_of_a_small_file)
{
    TempFolder dir;
    std::string path = dir.path("z.tap");
    const std::string file =
        "   12.50 +\r\n" + kDashes + "\r\n   12.50 =\r\n\r\n" + kStars + "\r\n";
    for (std::size_t p = 0; p <= file.size(); ++p) {
        std::string b = file;
        b.insert(p, 1, '\x1a');
        writeBytes(path, b);
        // Nothing after the byte 26 counts: the same lines as the file cut there.
        expectLoadsAsTheFormatSays("byte 26 at " + std::to_string(p), path,
                                   referenceSplit(file.substr(0, p)));
    }
}

TEST(TapeFileOddFilesSlow, a_million_empty_lines)
{
    TempFolder dir;
    std::string path = dir.path("empty-lines.tap");
    std::string b;
    for (int i = 0; i < 1000000; ++i)
        b += "\r\n";
    writeBytes(path, b);
    b.clear();
    b.shrink_to_fit();
    Tape t;
    long grownKb = peakGrowthKb([&] { readTapeFile(path, t); });
    ASSERT_EQ(t.count(), 1000000u);
    EXPECT_TRUE(t.line(0).empty());
    EXPECT_TRUE(t.line(999999).empty());
    EXPECT_LE(t.memoryUsed(), 3 * fs::file_size(path));
    if (kMemoryMeasured)
        EXPECT_LE(grownKb * 1024, static_cast<long>(3 * fs::file_size(path)));
    RecordProperty("peak_growth_kb", static_cast<int>(grownKb));
}

TEST(TapeFileOddFilesSlow, a_100_mb_single_line_is_held_whole)
{
    TempFolder dir;
    std::string path = dir.path("long.tap");
    const std::size_t size = 100u << 20;
    {
        // Letters and LFs, which are characters of the line; written a piece at a time.
        std::string piece(1 << 20, 'x');
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = i % 97 == 0 ? '\n' : static_cast<char>('a' + i % 26);
        std::ofstream f(path, std::ios::binary);
        for (std::size_t w = 0; w < size; w += piece.size())
            f.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    Tape t;
    long grownKb = peakGrowthKb([&] { readTapeFile(path, t); });
    ASSERT_EQ(t.count(), 1u);
    std::string_view line = t.line(0);
    ASSERT_EQ(line.size(), size);
    for (std::size_t i = 0; i < size; i += 4099) {
        std::size_t k = i % (1 << 20);
        ASSERT_EQ(line[i], k % 97 == 0 ? '\n' : static_cast<char>('a' + k % 26)) << i;
    }
    EXPECT_LE(t.memoryUsed(), 3 * size);
    if (kMemoryMeasured)
        EXPECT_LE(grownKb * 1024, static_cast<long>(3 * size));
    RecordProperty("peak_growth_kb", static_cast<int>(grownKb));
}
