/*
 * send_paced clears the response's body and its type and length headers, then installs a
 * cpp-httplib content provider that holds a shared PaceState. That state owns the PacedBody and
 * lives on after the call. Each provider call writes one chunk through write_next, which reads
 * from the ByteSource and sleeps to keep the rate measured from the state's start. A stall writes
 * nothing and just waits. A false return closes the connection, and `running` is checked between
 * short sleeps so a stopping server is not held up.
 */
#include "simulator/paced_body.h"

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

struct PaceState {
    PacedBody body;
    const std::atomic<bool>* running = nullptr;
    Clock::time_point start = Clock::now();
    std::string buffer;

    // Sending stops at the smaller of the announced length and `available`, so an `available`
    // below `length` cuts the body short.
    std::size_t end() const { return std::min(body.length, body.available); }

    // Sleeps in short slices so a stopping server is never held up.
    bool sleep_until(Clock::time_point when) const
    {
        while (Clock::now() < when) {
            if (!running->load())
                return false;
            std::this_thread::sleep_for(
                std::min<Clock::duration>(when - Clock::now(), std::chrono::milliseconds(20)));
        }
        return running->load();
    }

    // Keeps the connection open without writing until the stall limit (counted from start) passes,
    // the client leaves, or the server stops. It then always returns false to close.
    bool stall(httplib::DataSink& sink) const
    {
        const auto limit = start + body.stall_limit;
        while (running->load() && Clock::now() < limit && sink.is_writable())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
    }

    // Writes the next piece at `offset`; false when the connection must close.
    bool write_next(std::size_t offset, httplib::DataSink& sink)
    {
        if (body.stall)
            return stall(sink);
        if (offset >= end())
            return false;
        // Without a rate, chunks are 64 KiB. With one, a chunk is a twentieth of a second's worth
        // and at least 1 byte: rate 100000 gives 5000 bytes.
        std::size_t chunk = 64 * 1024;
        if (body.rate > 0)
            chunk = std::clamp<std::size_t>(body.rate / 20, 1, chunk);
        chunk = std::min(chunk, end() - offset);
        buffer.clear();
        body.source(offset, chunk, buffer);
        // A source that gives fewer bytes than asked ends the connection instead of sending a
        // misaligned body.
        if (buffer.size() != chunk || !sink.write(buffer.data(), buffer.size()))
            return false;
        if (body.rate > 0) {
            // The due time adds up from start: at rate 1000, after byte 3000 the writer waits
            // until 3 s after start, so time spent writing counts toward the schedule.
            const auto due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                            double(offset + chunk) / double(body.rate)));
            return sleep_until(due);
        }
        return running->load();
    }
};

}  // namespace

ByteSource string_source(std::string bytes)
{
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    // The bytes are shared, so copies of the source do not copy the string. A read past the end
    // appends nothing, which write_next treats as a short read.
    return [shared](std::size_t offset, std::size_t length, std::string& out) {
        if (offset < shared->size())
            out.append(*shared, offset, length);
    };
}

void send_paced(httplib::Response& res, PacedBody body, const std::atomic<bool>& running)
{
    res.headers.erase("Content-Type");
    res.headers.erase("Content-Length");
    res.body.clear();
    auto state = std::make_shared<PaceState>();
    state->running = &running;
    // Copied before `body` is moved into the state.
    const std::string type = body.content_type;
    const std::size_t length = body.length;
    const bool announce = body.announce_length;
    state->body = std::move(body);
    if (announce) {
        res.set_content_provider(length, type,
                                 [state](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     return state->write_next(offset, sink);
                                 });
        return;
    }
    res.set_content_provider(type, [state](std::size_t offset, httplib::DataSink& sink) {
        // Without a Content-Length, the end of data is marked with sink.done. A stall skips this
        // and stays silent.
        if (!state->body.stall && offset >= state->end()) {
            sink.done();
            return true;
        }
        return state->write_next(offset, sink);
    });
}

}  // namespace sim
