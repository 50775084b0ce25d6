// A file descriptor is closed exactly once: the number it held may belong to the next open at
// once, which its end must leave alone, and a close that fails is an error with its number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "core/sys/file_descriptor.h"
#include "core/sys/posix_compat.h"
#include "expect_error.h"

namespace {

using vornel::FileError;
using vornel::sys::FileDescriptor;
using vornel::testing::errorOf;

bool numberIsOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull()
{
    return vornel::sys::openRetrying("/dev/null", O_RDONLY);
}

TEST(FileDescriptor, closes_once_and_leaves_the_next_open_of_its_number_alone)
{
    FileDescriptor fd(openNull());
    const int number = fd.get();
    ASSERT_TRUE(numberIsOpen(number));
    fd.close();
    EXPECT_FALSE(fd.isOpen());
    EXPECT_FALSE(numberIsOpen(number));
    // An open takes the lowest free number: the one just given up.
    const int next = openNull();
    ASSERT_EQ(next, number);
    fd.close();
    fd.closeQuietly();
    {
        FileDescriptor moved(std::move(fd));
    }
    EXPECT_TRUE(numberIsOpen(next));
    ::close(next);
}

TEST(FileDescriptor, a_moved_descriptor_is_closed_where_it_went_and_only_there)
{
    int number = -1;
    {
        FileDescriptor outer(openNull());
        const int replaced = outer.get();
        {
            FileDescriptor inner(openNull());
            number = inner.get();
            outer = std::move(inner);
            EXPECT_FALSE(inner.isOpen());
        }
        EXPECT_FALSE(numberIsOpen(replaced));
        EXPECT_TRUE(numberIsOpen(number));
        EXPECT_EQ(outer.get(), number);
    }
    EXPECT_FALSE(numberIsOpen(number));
}

TEST(FileDescriptor, a_failing_close_is_an_error_once_and_quiet_at_the_end_of_scope)
{
    FileDescriptor fd(openNull());
    ::close(fd.get()); // closed behind its back: its close fails with EBADF
    EXPECT_EQ(errorOf<FileError>([&] { fd.close(); }), "I/O error " + std::to_string(EBADF));
    EXPECT_FALSE(fd.isOpen());
    EXPECT_EQ(errorOf<FileError>([&] { fd.close(); }), "");

    FileDescriptor quiet(openNull());
    ::close(quiet.get());
    EXPECT_EQ(errorOf<FileError>([&] { FileDescriptor ending(std::move(quiet)); }), "");
}

} // namespace
