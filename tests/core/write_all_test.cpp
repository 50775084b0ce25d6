// Writing a whole buffer: a write that writes nothing ends as an I/O error, and a buffer larger
// than one write may take goes out in pieces that each carry bytes.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/sys/posix_compat.h"

namespace {

using vornel::sys::kMaxWritePiece;
using vornel::sys::writeAll;

long long writesNothing(int, const void*, std::size_t)
{
    return 0;
}

std::vector<std::size_t> g_pieces;
int g_interruptions = 0;

// Takes every piece whole, after one interruption by a signal.
long long takesEveryPiece(int, const void*, std::size_t size)
{
    if (g_interruptions == 0) {
        ++g_interruptions;
        errno = EINTR;
        return -1;
    }
    g_pieces.push_back(size);
    return static_cast<long long>(size);
}

TEST(WriteAll, a_write_that_writes_nothing_ends_as_an_io_error)
{
    const char bytes[] = "12.00 +";
    errno = 0;
    EXPECT_EQ(writeAll(3, bytes, sizeof bytes - 1, writesNothing), -1);
    EXPECT_EQ(errno, EIO);
}

TEST(WriteAll, a_buffer_above_4_gib_goes_out_in_pieces_that_each_carry_bytes)
{
    // Address space only: the fake write reads none of it, so nothing is allocated.
    const std::size_t size = (std::size_t{4} << 30) + (std::size_t{1} << 30) + 7;
    void* area =
        ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    g_pieces.clear();
    g_interruptions = 0;
    EXPECT_EQ(writeAll(3, static_cast<const char*>(area), size, takesEveryPiece), 0);
    ::munmap(area, size);

    std::size_t total = 0;
    for (std::size_t piece : g_pieces) {
        EXPECT_GT(piece, 0u);
        EXPECT_LE(piece, kMaxWritePiece);
        EXPECT_LE(piece, std::size_t{UINT32_MAX});
        total += piece;
    }
    EXPECT_EQ(total, size);
    EXPECT_EQ(g_interruptions, 1);
}

TEST(WriteAll, a_failing_write_gives_its_error)
{
    const char bytes[] = "x";
    errno = 0;
    EXPECT_EQ(writeAll(-1, bytes, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
