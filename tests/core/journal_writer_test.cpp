// The journal's writer over a medium that keeps what a power cut would leave: the bytes that were
// made durable. Every record reaches it within a second, in order; a medium that stalls or
// refuses never holds up the window's thread, and no record is lost once it recovers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/journal/journal_writer.h"
#include "core/journal/record_format.h"

using namespace vornel::journal;
using Clock = std::chrono::steady_clock;

namespace {

// What the disk holds. The memory the writer is given stands for the page cache: only sync()
// puts it on the disk.
struct Disk {
    std::mutex mutex;
    std::condition_variable changed;
    std::string durable;
    std::vector<std::pair<std::size_t, Clock::time_point>> syncs; // end covered, when
    bool stalled = false;
    int refusals = 0; // the next map() calls that fail with ENOSPC
    bool finished = false;

    std::string powerCut()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return durable;
    }
    void stall(bool on)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stalled = on;
        }
        changed.notify_all();
    }
};

class FakeMedium : public Medium {
public:
    explicit FakeMedium(Disk& disk) : m_disk(disk) {}
    char* map(std::size_t offset, std::size_t length) override
    {
        waitWhileStalled();
        {
            const std::lock_guard<std::mutex> lock(m_disk.mutex);
            if (m_disk.refusals > 0) {
                --m_disk.refusals;
                throw std::system_error(ENOSPC, std::generic_category());
            }
        }
        std::string& chunk = m_chunks[offset];
        chunk.assign(length, '\0');
        return chunk.data();
    }
    void sync(std::size_t from, std::size_t to) override
    {
        waitWhileStalled();
        const std::lock_guard<std::mutex> lock(m_disk.mutex);
        if (m_disk.durable.size() < to)
            m_disk.durable.resize(to, '\0');
        for (std::size_t at = from; at < to; ++at)
            m_disk.durable[at] = m_chunks.at(at - at % chunkSize())[at % chunkSize()];
        m_disk.syncs.emplace_back(to, Clock::now());
    }
    void finish(std::size_t length) override
    {
        sync(0, length);
        const std::lock_guard<std::mutex> lock(m_disk.mutex);
        m_disk.durable.resize(length);
        m_disk.finished = true;
    }
    std::size_t chunkSize() const override { return 4096; }

private:
    void waitWhileStalled()
    {
        std::unique_lock<std::mutex> lock(m_disk.mutex);
        m_disk.changed.wait(lock, [this] { return !m_disk.stalled; });
    }
    Disk& m_disk;
    std::map<std::size_t, std::string> m_chunks;
};

Writer::Opener openerOf(Disk& disk)
{
    return [&disk] { return std::make_unique<FakeMedium>(disk); };
}

std::vector<std::string> recordsOn(const std::string& bytes)
{
    const Contents c = readContents(bytes);
    return {c.records.begin(), c.records.end()};
}

std::string payload(int i)
{
    return "record " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.');
}

// Small room ahead, so that the records cross chunks and the room runs out.
Writer::Options smallRoom()
{
    Writer::Options options;
    options.ahead = 8192;
    return options;
}

} // namespace

TEST(JournalWriter, records_reach_the_disk_in_order_and_the_file_is_cut_to_them)
{
    Disk disk;
    std::vector<std::string> appended;
    {
        Writer writer(openerOf(disk), header(), smallRoom());
        for (int i = 0; i < 2000; ++i) {
            appended.push_back(payload(i));
            writer.append(appended.back());
        }
    }
    EXPECT_TRUE(disk.finished);
    EXPECT_EQ(recordsOn(disk.durable), appended);
    EXPECT_EQ(readContents(disk.durable).end, disk.durable.size());
}

// Power cuts at any moment while records come: the disk always holds the first records, whole,
// and no record that was not appended.
TEST(JournalWriter, a_power_cut_at_any_moment_leaves_a_prefix_of_the_records)
{
    Disk disk;
    Writer writer(openerOf(disk), header(), smallRoom());
    std::vector<std::string> appended;
    for (int i = 0; i < 3000; ++i) {
        appended.push_back(payload(i));
        writer.append(appended.back());
        if (i % 50 == 0) {
            const std::vector<std::string> kept = recordsOn(disk.powerCut());
            ASSERT_LE(kept.size(), appended.size());
            ASSERT_TRUE(std::equal(kept.begin(), kept.end(), appended.begin()));
        }
    }
    ASSERT_TRUE(writer.waitDurable(std::chrono::seconds(10)));
    EXPECT_EQ(recordsOn(disk.powerCut()), appended);
}

// Each record is durable within a second of its append: the sync that covers it came in time.
TEST(JournalWriter, every_record_is_durable_within_a_second)
{
    Disk disk;
    Writer writer(openerOf(disk), header());
    std::vector<std::pair<std::size_t, Clock::time_point>> appends; // end, when
    for (int i = 0; i < 40; ++i) {
        writer.append(payload(i));
        appends.emplace_back(writer.end(), Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 7 == 0 ? 150 : 5));
    }
    ASSERT_TRUE(writer.waitDurable(std::chrono::seconds(10)));
    const std::lock_guard<std::mutex> lock(disk.mutex);
    for (const auto& [end, when] : appends) {
        auto covering = std::find_if(disk.syncs.begin(), disk.syncs.end(),
                                     [end = end](const auto& s) { return s.first >= end; });
        ASSERT_NE(covering, disk.syncs.end());
        EXPECT_LE(covering->second - when, std::chrono::seconds(1));
    }
}

// With the disk stalled, appends go on (on this thread, bounded by the test's own deadline),
// and once it answers again every record is there, in order.
TEST(JournalWriter, a_stalled_disk_never_holds_up_an_append)
{
    Disk disk;
    Writer writer(openerOf(disk), header(), smallRoom());
    writer.append("before the stall");
    ASSERT_TRUE(writer.waitDurable(std::chrono::seconds(10)));
    disk.stall(true);
    std::vector<std::string> appended = {"before the stall"};
    for (int i = 0; i < 500; ++i)
        appended.push_back(payload(i));
    auto appending = std::async(std::launch::async, [&] {
        for (std::size_t i = 1; i < appended.size(); ++i)
            writer.append(appended[i]);
    });
    const bool returned = appending.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    disk.stall(false);
    appending.wait();
    EXPECT_TRUE(returned) << "an append waited for the stalled disk";
    ASSERT_TRUE(writer.waitDurable(std::chrono::seconds(10)));
    EXPECT_EQ(recordsOn(disk.powerCut()), appended);
}

// A full disk is told once as the system tells it; the records wait and are written once there
// is room again.
TEST(JournalWriter, a_full_disk_is_told_and_nothing_is_lost_once_it_has_room)
{
    Disk disk;
    disk.refusals = 3;
    Writer writer(openerOf(disk), header(), smallRoom());
    std::vector<std::string> appended;
    for (int i = 0; i < 100; ++i) {
        appended.push_back(payload(i));
        writer.append(appended.back());
    }
    ASSERT_TRUE(writer.waitDurable(std::chrono::seconds(10)));
    const std::optional<std::string> error = writer.takeError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, std::system_error(ENOSPC, std::generic_category()).what());
    EXPECT_FALSE(writer.takeError().has_value());
    EXPECT_EQ(recordsOn(disk.powerCut()), appended);
}

// What a killed program leaves: the records durable so far, the file not cut.
TEST(JournalWriter, an_abandoned_writer_writes_nothing_more)
{
    Disk disk;
    Writer writer(openerOf(disk), header());
    writer.append("one");
    ASSERT_TRUE(writer.waitDurable(std::chrono::seconds(10)));
    disk.stall(true);
    writer.append("two");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        disk.stall(false);
    });
    writer.abandon();
    release.join();
    EXPECT_FALSE(disk.finished);
    const std::vector<std::string> kept = recordsOn(disk.powerCut());
    ASSERT_GE(kept.size(), 1u);
    EXPECT_EQ(kept[0], "one");
}
