// A session file of over 2 GB in the journal folder (sparse: its bytes past the records are a
// hole, as the writer's room laid out ahead reads): the program starts, reopens what the records
// hold or sets aside a file that is no journal, calculates on, and never reads the 2 GB into
// memory.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "run_program.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLarge = (std::uintmax_t{2} << 30) + (std::uintmax_t{200} << 20);

struct MeasuredRun {
    std::string out;
    std::string err;
    std::string status;
    long peakKilobytes = 0;
};

// Runs vornel-replay on `script` with the journal in `journal`, and measures its peak memory.
MeasuredRun replay(const fs::path& dir, const std::string& script, const fs::path& journal)
{
    std::ofstream(dir / "script", std::ios::binary) << script;
    const int pid = vornel::testing::startProgram(
        {VORNEL_REPLAY, "--journal", journal.string(), (dir / "script").string()}, dir.string(), {},
        (dir / "out").string(), (dir / "err").string());
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.status = "hung";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (run.status.empty())
        run.status = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                       : "signal " + std::to_string(WTERMSIG(status));
    run.peakKilobytes = usage.ru_maxrss;
    run.out = vornel::testing::readBytes((dir / "out").string());
    run.err = vornel::testing::readBytes((dir / "err").string());
    return run;
}

fs::path onlySession(const fs::path& journal)
{
    for (const auto& entry : fs::directory_iterator(journal))
        if (entry.path().filename().string().rfind("session-", 0) == 0)
            return entry.path();
    return {};
}

class JournalLarge : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("vornel-journal-large-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "journal");
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// 200 MB: far less than the file, far more than the program needs.
constexpr long kMostKilobytes = 200 * 1024;

TEST_F(JournalLarge, a_session_of_over_2_gb_is_reopened_without_reading_it_whole)
{
    // A session killed after two commands, its file then grown past 2 GB.
    const MeasuredRun made = replay(m_dir, "keys 12+34+\ncrash\n", m_dir / "journal");
    ASSERT_EQ(made.status, "exit 0") << made.err;
    const fs::path file = onlySession(m_dir / "journal");
    ASSERT_FALSE(file.empty());
    fs::resize_file(file, kLarge);

    const MeasuredRun run = replay(m_dir, "menu ReopenLast1\nkeys 5+\ndump\n", m_dir / "journal");
    ASSERT_EQ(run.status, "exit 0") << run.err;
    EXPECT_NE(run.out.find("tape 3\n0 |"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("12.00 +|\n1 |"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("error:"), std::string::npos) << run.out;
    EXPECT_LT(run.peakKilobytes, kMostKilobytes) << "peak memory " << run.peakKilobytes << " KB";
    std::cout << "reopened a " << (kLarge >> 20) << " MB session with a peak of "
              << run.peakKilobytes / 1024 << " MB\n";
}

TEST_F(JournalLarge, a_file_of_over_2_gb_that_is_no_journal_is_set_aside)
{
    const fs::path file = m_dir / "journal" / "session-1-1-0.1.journal";
    {
        std::ofstream junk(file, std::ios::binary);
        junk << "not a journal at all";
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::resize_file(file, kLarge);

    const MeasuredRun run = replay(m_dir, "keys 7+\nmenu ReopenLast1\ndump\n", m_dir / "journal");
    ASSERT_EQ(run.status, "exit 0") << run.err;
    EXPECT_NE(run.out.find("tape 1\n"), std::string::npos) << run.out;
    EXPECT_LT(run.peakKilobytes, kMostKilobytes) << "peak memory " << run.peakKilobytes << " KB";
    // Renamed, never deleted: the whole file is still there.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(fs::file_size(m_dir / "journal" / "session-1-1-0.1.journal.damaged-1"), kLarge);
}

} // namespace
