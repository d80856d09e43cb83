/*
 * Checks a follower that reads a file from its start as far as the written bytes are reported,
 * handing them in order to a sink. The fixture opens one empty file, collects what the sink
 * receives and counts restarts, each of which clears what was collected. advance reports how far
 * the start of the file is in place, rewind sends everything again from byte zero, and finish
 * waits for a given length, returning false when stopped or when the bytes cannot be read.
 */
#include "update/prefix_follower.h"

#include "support/temp_dir.h"
#include "update/support/file_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

// The sink's bytes since the last restart, and how often it restarted.
struct Collected {
    std::string bytes;
    int restarts = 0;
};

class PrefixFollowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_TRUNC gives each test an empty file, so what the sink receives comes only from that
        // test's own writes.
        m_fd = ::open((m_dir.path() / "Temp.zip").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                      0600);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override { ::close(m_fd); }

    update::PrefixFollower::Sink sink()
    {
        // Appends to m_collected from the follower's thread; the test reads it only after finish()
        // has returned.
        return [this](const unsigned char* data, std::size_t size) {
            m_collected.bytes.append(reinterpret_cast<const char*>(data), size);
        };
    }
    std::function<void()> restarted()
    {
        return [this] {
            m_collected.bytes.clear();
            ++m_collected.restarts;
        };
    }
    void write_at(const std::string& bytes, std::size_t from, std::size_t to)
    {
        ASSERT_EQ(::pwrite(m_fd, bytes.data() + from, to - from, static_cast<off_t>(from)),
                  static_cast<ssize_t>(to - from));
    }

    testsupport::TempDir m_dir;
    int m_fd = -1;
    Collected m_collected;  // the follower's thread only, until finish() returned
};

TEST_F(PrefixFollowerTest, HandsOverTheFileInOrderAsItsStartIsWritten)
{
    const std::string content = testsupport::pseudo_random_bytes(3 * 1000 * 1000 + 11, 4);
    update::PrefixFollower follower(m_fd, sink(), restarted());
    // Written in uneven steps; each step is reported once it is in place.
    for (std::size_t at = 0; at < content.size();) {
        // Each step is 1 to 300,000 bytes and varies with the offset; e.g. at 0 the step is one
        // byte, ending at 1, and at 1 it is 7,920 bytes, ending at 7,921.
        const std::size_t end = std::min(content.size(), at + 1 + (at * 7919) % 300000);
        write_at(content, at, end);
        follower.advance(static_cast<std::int64_t>(end));
        at = end;
    }
    ASSERT_TRUE(follower.finish(static_cast<std::int64_t>(content.size())));
    EXPECT_TRUE(m_collected.bytes == content);
    EXPECT_EQ(m_collected.restarts, 0);
}

TEST_F(PrefixFollowerTest, RewoundFileIsHandedOverAgainFromItsStart)
{
    const std::string first = testsupport::pseudo_random_bytes(2 * 1000 * 1000, 5);
    const std::string second = testsupport::pseudo_random_bytes(1500 * 1000, 6);
    update::PrefixFollower follower(m_fd, sink(), restarted());
    write_at(first, 0, first.size());
    follower.advance(static_cast<std::int64_t>(first.size()));
    // rewind comes after 2,000,000 bytes were reported and before the file is truncated and
    // rewritten, so the first content must be dropped; the restart callback clears it, and one
    // restart is expected.
    follower.rewind();
    ASSERT_EQ(::ftruncate(m_fd, 0), 0);
    write_at(second, 0, 700 * 1000);
    follower.advance(700 * 1000);
    // These bytes are written but never reported; finish with the full length must still deliver
    // them.
    write_at(second, 700 * 1000, second.size());
    ASSERT_TRUE(follower.finish(static_cast<std::int64_t>(second.size())));
    EXPECT_TRUE(m_collected.bytes == second);
    EXPECT_EQ(m_collected.restarts, 1);
}

TEST_F(PrefixFollowerTest, FinishFailsWhenStoppedOrWhenTheFileCannotBeRead)
{
    {
        update::PrefixFollower follower(m_fd, sink(), restarted());
        write_at("abc", 0, 3);
        follower.advance(3);
        // The rest never comes; a stop from another thread ends the wait.
        auto stopper = std::async(std::launch::async, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            follower.stop();
        });
        EXPECT_FALSE(follower.finish(1000));
        stopper.get();
    }
    {
        // The file is shorter than reported: the bytes cannot be read.
        update::PrefixFollower follower(m_fd, sink(), restarted());
        // Unlike the case above, nothing stops this follower, so finish must return on its own.
        EXPECT_FALSE(follower.finish(5000));
    }
}

}  // namespace
