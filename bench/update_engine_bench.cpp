// The updater's download and unpack engines on inputs named by the
// environment, so that bench/update_compare.sh can time them side by side
// with curl, aria2c and unzip:
//   UPDATE_BENCH_URL, UPDATE_BENCH_DEST [, UPDATE_BENCH_KEY] -> BM_EngineFetch: with a key
//     the release statement (address + ".sig") is checked first and every
//     piece while it arrives; UPDATE_BENCH_TIMES, when set, names a file that
//     receives two numbers: seconds from the start to the finished event, and
//     from the last byte in place to the finished event (the verdict's wait)
//   UPDATE_BENCH_ZIP, UPDATE_BENCH_OUT   -> BM_EngineUnpack
//   UPDATE_BENCH_SIGNED, UPDATE_BENCH_KEY -> BM_SignatureCheck (the file, its
//     .sig beside it, the public key): the statement and every piece of the
//     whole file afterwards, on one thread
//   UPDATE_BENCH_URL, UPDATE_BENCH_TEMP [, UPDATE_BENCH_KEY] -> BM_RunToComplete:
//     a whole update run up to the complete state, signed when a key is given
#include "update/archive_unpacker.h"
#include "update/downloader.h"
#include "update/installer.h"
#include "update/release_signing.h"
#include "update/signature.h"
#include "update/update_run.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

const char* env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void BM_EngineFetch(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const char* url = env("UPDATE_BENCH_URL");
    const char* dest = env("UPDATE_BENCH_DEST");
    const char* key_file = env("UPDATE_BENCH_KEY");
    if (!url || !dest) {
        state.SkipWithError("set UPDATE_BENCH_URL and UPDATE_BENCH_DEST");
        return;
    }
    std::optional<update::PublicKey> key;
    if (key_file) {
        const update::TrustAnchor anchor = update::load_trust_anchor(key_file);
        if (anchor.state != update::TrustAnchor::State::Ready) {
            state.SkipWithError("no usable key");
            return;
        }
        key = anchor.key;
    }
    std::int64_t bytes = 0;
    double seconds = 0;
    double tail_seconds = 0;
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool whole = false;
        update::PackageVerdict verdict = update::PackageVerdict::NotChecked;
        Clock::time_point last_byte{};
        Clock::time_point finished_at{};
        update::Downloader downloader;
        update::DownloadOptions options;
        options.url = url;
        options.destination = dest;
        if (key) {
            options.trust_key = key;
            options.statement_url = std::string(url) + ".sig";
            options.address_name = update::download_file_name(url);
        }
        const auto started = Clock::now();
        downloader.start(options, [&](const update::DownloadEvent& event) {
            if (event.kind != update::DownloadEventKind::Finished)
                return;
            const auto now = Clock::now();
            std::lock_guard lock(mutex);
            done = true;
            whole = event.whole;
            verdict = downloader.verdict();
            last_byte = downloader.transfer_ended().value_or(now);
            finished_at = now;
            bytes += event.total;
            finished.notify_all();
        });
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
        if (!whole)
            state.SkipWithError("download incomplete");
        else if (key && verdict != update::PackageVerdict::Good)
            state.SkipWithError("statement or pieces not verified");
        seconds = std::chrono::duration<double>(finished_at - started).count();
        tail_seconds = std::chrono::duration<double>(finished_at - last_byte).count();
    }
    state.SetBytesProcessed(bytes);
    state.counters["tail_ms"] = tail_seconds * 1000;
    if (const char* times = env("UPDATE_BENCH_TIMES"))
        std::ofstream(times) << seconds << " " << tail_seconds << "\n";
}
BENCHMARK(BM_EngineFetch)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EngineUnpack(benchmark::State& state)
{
    const char* zip = env("UPDATE_BENCH_ZIP");
    const char* out = env("UPDATE_BENCH_OUT");
    if (!zip || !out) {
        state.SkipWithError("set UPDATE_BENCH_ZIP and UPDATE_BENCH_OUT");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
        state.ResumeTiming();
        if (!update::unpack_archive(zip, out).ok())
            state.SkipWithError("unpack failed");
    }
}
BENCHMARK(BM_EngineUnpack)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SignatureCheck(benchmark::State& state)
{
    const char* file = env("UPDATE_BENCH_SIGNED");
    const char* key_file = env("UPDATE_BENCH_KEY");
    if (!file || !key_file) {
        state.SkipWithError("set UPDATE_BENCH_SIGNED and UPDATE_BENCH_KEY");
        return;
    }
    const update::TrustAnchor anchor = update::load_trust_anchor(key_file);
    std::ifstream in(std::string(file) + ".sig", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (anchor.state != update::TrustAnchor::State::Ready) {
        state.SkipWithError("no usable key");
        return;
    }
    for (auto _ : state) {
        const auto checked = update::check_statement_file(text, anchor.key);
        if (!checked.statement || update::first_mismatch(file, *checked.statement))
            state.SkipWithError("bad statement or package");
    }
}
BENCHMARK(BM_SignatureCheck)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RunToComplete(benchmark::State& state)
{
    const char* url = env("UPDATE_BENCH_URL");
    const char* temp = env("UPDATE_BENCH_TEMP");
    const char* key_file = env("UPDATE_BENCH_KEY");
    if (!url || !temp) {
        state.SkipWithError("set UPDATE_BENCH_URL and UPDATE_BENCH_TEMP");
        return;
    }
    for (auto _ : state) {
        update::UpdateTask task{"t", "l", url, "/nonexistent/Client", url, "不提示", "假"};
        update::UpdateRun run(task, update::DownloadKind::Zip, temp);
        if (key_file)
            run.set_trust(update::load_trust_anchor(key_file));
        run.start_download();
        // Polled as often as the check could matter; the window samples once a second.
        update::DownloadState now = run.state();
        while (now != update::DownloadState::Complete && now != update::DownloadState::Incomplete &&
               now != update::DownloadState::Refused && now != update::DownloadState::DiskFull) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            run.monitor_tick();
            now = run.state();
        }
        if (now != update::DownloadState::Complete)
            state.SkipWithError("the run did not complete");
        state.PauseTiming();
        run.clean_up();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunToComplete)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
