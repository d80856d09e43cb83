/*
 * Downloads one package over HTTP(S) on a worker thread with libcurl. Downloader::start creates a
 * Task and runs it. With a trust key, the Task first fetches a signed release statement. It then
 * opens the destination and probes with HEAD. Next it fetches either ranged pieces over several
 * connections or the whole file in one GET, switching to the whole file when a range is refused.
 * Every transfer shares one multi handle driven by drive(), which hands finished transfers to a
 * per-phase handler. m_multi_mutex guards the multi handle and the piece checker so cancel() can
 * wake or stop them from another thread. m_result_mutex guards the results read by other threads.
 */
#include "update/downloader.h"

#include "platform/log.h"
#include "text/fold.h"
#include "text/percent.h"
#include "update/content_range.h"
#include "update/piece_check.h"
#include "update/piece_queue.h"
#include "update/release_signing.h"
#include "update/update_log.h"
#include "version/version.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace update {

namespace {

using Clock = std::chrono::steady_clock;

// A transfer that is redirected more often than this fails in libcurl.
constexpr int kMaxRedirects = 5;
// The longest wait in drive() between checks. Cancellation and checker mismatches are seen at
// least this often even when nothing wakes the loop.
constexpr int kPollMs = 250;

void init_curl_once()
{
    // curl_global_init is not thread-safe and must precede every handle; the once_flag runs it a
    // single time even when several Downloaders are built at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Addresses are passed on as the client wrote them, spaces and Chinese
// included; the request line needs those bytes escaped. "%" stays as it is,
// so an address that is already escaped is not escaped twice.
std::string request_address(std::string_view address)
{
    // The predicate picks the bytes to escape: every byte up to and including space, DEL and every
    // non-ASCII byte, and the quoted punctuation.
    return text::percent_encode(address, [](unsigned char byte) {
        return byte <= 0x20 || byte >= 0x7F ||
               std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) !=
                   std::string_view::npos;
    });
}

}  // namespace

// Headers of the latest response seen on a transfer (redirects reset them).
struct DownloadReply {
    long status = 0;
    // -1 when the header is missing or not a plain count.
    std::int64_t content_length = -1;
    std::string content_range;
    std::string etag;
    std::string accept_ranges;
    // Only a chunked reply can prove its own end without a length; see fetch_whole.
    bool chunked = false;
};

// Refetch: a piece that did not match its hash, fetched once more.
enum class TransferRole { Probe, Range, Whole, Statement, Refetch };
// Pending until judged, on the first body bytes or when the transfer ends. Refused on a range
// request makes fetch_pieces fall back to one whole-file request. Bad ends the phase as failed.
enum class ReplyVerdict { Pending, Accepted, Refused, Bad };

// One libcurl easy handle with its per-request state. It lives in m_transfers, and its address is
// handed to libcurl as private, header, write and progress data, so it must not move while the
// handle exists.
struct EngineTransfer {
    Downloader::Task* task = nullptr;
    CURL* easy = nullptr;
    // Holds the If-Range line; freed in drop_transfers.
    curl_slist* headers = nullptr;
    // Lets remove() be called twice without touching the multi handle or m_active again.
    bool in_multi = false;
    TransferRole role = TransferRole::Whole;
    std::int64_t first = 0;  // start asked for on this attempt
    std::int64_t last = -1;  // inclusive end of the range; -1 for the whole file
    std::int64_t pos = 0;    // next file offset to write
    // Counted by add(); reset to 0 when the handle takes a new piece, so the limit applies per
    // piece.
    int attempts = 0;
    DownloadReply reply;
    ReplyVerdict verdict = ReplyVerdict::Pending;
    bool write_failed = false;
    // When progress first saw a connection whose request had not gone out; reset by add() for each
    // attempt.
    Clock::time_point connected_seen{};
    std::int64_t piece = -1;           // Refetch: the statement's piece
    std::string url;                   // empty: the package's address
    std::string body;                  // the statement's bytes
    char error[CURL_ERROR_SIZE] = "";  // libcurl's words on a failure
};

namespace {

const char* role_name(TransferRole role)
{
    switch (role) {
    case TransferRole::Probe: return "probe";
    case TransferRole::Range: return "piece";
    case TransferRole::Whole: return "whole file";
    case TransferRole::Statement: return "statement";
    case TransferRole::Refetch: return "piece again";
    }
    return "transfer";
}

// One line per request: method, address without its query, the range, the
// status or libcurl's error, and the time it took.
void log_transfer(const EngineTransfer& t, CURLcode code)
{
    // Successes are logged at Info and failures at Warning; when that level is off, the getinfo
    // calls are skipped.
    const platform::LogLevel level =
        code == CURLE_OK ? platform::LogLevel::Info : platform::LogLevel::Warning;
    if (!platform::log_enabled(level, update::kLogCategory))
        return;
    char* url = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
    curl_off_t micros = 0;
    curl_easy_getinfo(t.easy, CURLINFO_TOTAL_TIME_T, &micros);
    std::string line = std::string(t.role == TransferRole::Probe ? "HEAD " : "GET ") +
                       platform::address_for_log(url ? url : "") + " (" + role_name(t.role);
    if (t.last >= 0)
        line += " " + std::to_string(t.first) + "-" + std::to_string(t.last);
    line += ") ";
    if (code == CURLE_OK)
        line += std::to_string(t.reply.status);
    else
        line += "failed: " + std::string(*t.error ? t.error : curl_easy_strerror(code)) +
                (t.reply.status ? " (status " + std::to_string(t.reply.status) + ")" : "");
    // CURLINFO_TOTAL_TIME_T is in microseconds, so dividing by 1000 gives milliseconds.
    line += " " + std::to_string(micros / 1000) + " ms";
    platform::log_write(level, update::kLogCategory, line);
}

}  // namespace

// All the state of one download. run() executes on the worker thread, while cancel() and the
// result getters may be called from other threads.
class Downloader::Task {
public:
    Task(DownloadOptions options, EventHandler on_event, std::atomic<std::int64_t>& received,
         std::atomic<std::int64_t>& downloaded);
    ~Task();

    void run();
    void cancel();
    bool done() const { return m_done.load(); }
    StatementFetch statement_fetch() const
    {
        std::lock_guard lock(m_result_mutex);
        return m_statement_fetch;
    }
    std::optional<ReleaseStatement> statement() const
    {
        std::lock_guard lock(m_result_mutex);
        return m_statement;
    }
    PackageVerdict verdict() const
    {
        std::lock_guard lock(m_result_mutex);
        return m_verdict;
    }
    bool disk_full() const { return m_disk_full.load(); }
    std::optional<Clock::time_point> transfer_ended() const
    {
        std::lock_guard lock(m_result_mutex);
        return m_transfer_ended;
    }

    std::size_t on_header(EngineTransfer& t, std::string_view line);
    std::size_t on_body(EngineTransfer& t, const char* data, std::size_t size);
    int on_progress(EngineTransfer& t);

private:
    // Fallback comes only from fetch_pieces when a server refuses a range; transfer() answers it
    // with fetch_whole. Cancelled suppresses the Finished event. A DoneHandler returns nothing to
    // keep driving, or an outcome to end drive().
    enum class Outcome { Complete, Failed, Fallback, Cancelled };
    using DoneHandler = std::function<std::optional<Outcome>(EngineTransfer&, CURLcode)>;

    // ok only for a 2xx HEAD reply other than 206 that carries a length. url is the address after
    // redirects.
    struct Probe {
        bool ok = false;
        std::int64_t length = -1;
        bool ranges_refused = false;
        std::string etag;
        std::string url;
    };

    void transfer();
    bool cancelled() const { return m_cancel.load(); }
    void emit(DownloadEvent event);
    EngineTransfer& new_transfer(TransferRole role);
    void configure(EngineTransfer& t);
    void add(EngineTransfer& t);
    void remove(EngineTransfer& t);
    void drop_transfers();
    Outcome drive(const DoneHandler& on_done);

    Outcome run_alone(EngineTransfer& t, CURLcode& result);
    bool fetch_statement();
    Probe probe();
    bool size_as_stated(const Probe& probed);
    Outcome fetch_pieces(const Probe& probe);
    void take_piece(EngineTransfer& t, const Piece& piece);
    void start_range(EngineTransfer& t);
    Outcome fetch_whole();
    std::optional<Outcome> on_mismatch(std::int64_t piece);
    std::optional<Outcome> on_refetch_done(EngineTransfer& t, CURLcode code);
    Outcome settle_pieces(Outcome outcome);
    void report_written(const EngineTransfer& t, std::int64_t from);
    void set_verdict(PackageVerdict verdict);
    void end_check();
    ReplyVerdict reply_verdict(const EngineTransfer& t) const;
    ReplyVerdict judge_reply_and_reserve(EngineTransfer& t);
    bool reserve(std::int64_t size);
    bool write_at(std::int64_t offset, const char* data, std::size_t size);

    DownloadOptions m_options;
    EventHandler m_on_event;
    // Every body byte written, refetched pieces included; m_downloaded leaves refetches out, so it
    // adds up to the file's length.
    std::atomic<std::int64_t>& m_received;
    std::atomic<std::int64_t>& m_downloaded;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};

    std::mutex m_multi_mutex;  // guards m_multi against cancel() from another thread
    CURLM* m_multi = nullptr;
    // Handles now in the multi; drive() reports Complete when it reaches 0.
    int m_active = 0;
    // Held by unique_ptr, so growing the vector does not move transfers whose addresses libcurl
    // holds.
    std::vector<std::unique_ptr<EngineTransfer>> m_transfers;

    int m_fd = -1;
    std::string m_url;
    std::string m_etag;         // strong validator of the probed file, if any
    // Set by the probe for pieces, or by the accepted whole reply or statement. In whole mode with
    // neither, it is learned from the bytes once the chunked reply ends.
    std::int64_t m_total = -1;  // length the file must add up to; -1 unknown
    // Exists only while fetch_pieces runs.
    std::optional<PieceQueue> m_pieces;
    // Lets run() send Finished from its catch block only when it was not yet sent.
    bool m_finished_sent = false;
    std::atomic<bool> m_disk_full{false};
    mutable std::mutex m_result_mutex;
    StatementFetch m_statement_fetch = StatementFetch::NotAsked;
    std::optional<ReleaseStatement> m_statement;
    PackageVerdict m_verdict = PackageVerdict::NotChecked;
    std::optional<Clock::time_point> m_transfer_ended;
    // The pieces checked while they arrive; guarded by m_multi_mutex, so
    // that cancel() can stop it. Pieces fetched a second time; one-connection
    // downloads cannot fetch a piece alone.
    std::unique_ptr<PieceCheck> m_check;
    std::set<std::int64_t> m_refetched;
    bool m_whole_mode = false;
};

namespace {

// libcurl passes size * count bytes. on_header always returns the full length, so header lines
// never abort the transfer.
std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<EngineTransfer*>(user);
    return t->task->on_header(*t, std::string_view(data, size * count));
}

// Returning fewer bytes than given, as on_body does with 0, makes libcurl abort the transfer with
// a write error.
std::size_t body_callback(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<EngineTransfer*>(user);
    return t->task->on_body(*t, data, size * count);
}

// A non-zero return aborts the transfer.
int progress_callback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<EngineTransfer*>(user);
    return t->task->on_progress(*t);
}

}  // namespace

Downloader::Task::Task(DownloadOptions options, EventHandler on_event,
                       std::atomic<std::int64_t>& received, std::atomic<std::int64_t>& downloaded)
    : m_options(std::move(options)), m_on_event(std::move(on_event)), m_received(received),
      m_downloaded(downloaded)
{
}

Downloader::Task::~Task()
{
    m_check.reset();  // it reads m_fd
    // Each easy handle leaves the multi before the multi is cleaned up.
    drop_transfers();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    if (m_fd >= 0)
        ::close(m_fd);
}

// The flag is set before the wakeup so the woken loop sees it. The lock keeps run() from cleaning
// up m_multi between the check and the wakeup. Stopping the checker ends a wait in settle_pieces.
void Downloader::Task::cancel()
{
    m_cancel = true;
    std::lock_guard lock(m_multi_mutex);
    if (m_multi)
        curl_multi_wakeup(m_multi);
    if (m_check)
        m_check->stop();
}

// Finished is marked sent even when no handler is set or the task is cancelled, so run() never
// sends it twice. Events after cancel() are dropped.
void Downloader::Task::emit(DownloadEvent event)
{
    if (event.kind == DownloadEventKind::Finished)
        m_finished_sent = true;
    if (m_on_event && !cancelled())
        m_on_event(event);
}

void Downloader::Task::run()
{
    try {
        transfer();
    } catch (...) {
        // Out of memory or the like: report the download as incomplete.
        end_check();
        drop_transfers();
        if (!m_finished_sent)
            emit({.kind = DownloadEventKind::Finished, .total = m_total});
    }
    {
        std::lock_guard lock(m_multi_mutex);
        // Cleaned up under the lock, so cancel() never wakes a freed multi handle.
        if (m_multi)
            curl_multi_cleanup(m_multi);
        m_multi = nullptr;
    }
    // Set last: running() stays true until the multi handle is gone.
    m_done = true;
}

// Opens with O_TRUNC only after the statement is in hand, so an unusable statement leaves an
// existing destination file untouched. A failed curl_multi_init leaves m_fd at -1 and ends as
// Failed.
void Downloader::Task::transfer()
{
    {
        std::lock_guard lock(m_multi_mutex);
        m_multi = curl_multi_init();
    }
    // Without its statement the package is of no use: it is not fetched.
    const bool statement_ok = m_multi && (!m_options.trust_key || fetch_statement());
    if (statement_ok && !cancelled())
        m_fd = ::open(m_options.destination.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Pieces are checked only when a statement was accepted, which needs a trust key.
    if (m_fd >= 0 && m_statement) {
        auto check = std::make_unique<PieceCheck>(
            m_fd, *m_statement,
            [this] {
                std::lock_guard lock(m_multi_mutex);
                if (m_multi)
                    curl_multi_wakeup(m_multi);
            },
            m_options.check_workers);
        std::lock_guard lock(m_multi_mutex);
        m_check = std::move(check);
    }
    Outcome outcome = Outcome::Failed;
    if (cancelled())
        outcome = Outcome::Cancelled;
    else if (m_fd >= 0) {
        // The escaped address is used for the probe; afterwards the address reached after
        // redirects, so later requests need none.
        m_url = request_address(m_options.url);
        const Probe probed = probe();
        if (probed.ok)
            m_url = probed.url;
        m_etag = probed.etag;
        // Worth splitting: several connections and at least two pieces.
        const bool split = probed.ok && m_options.connections > 1 &&
                           probed.length / std::max<std::int64_t>(1, m_options.min_piece) > 1;
        if (cancelled())
            outcome = Outcome::Cancelled;
        else if (probed.ok && probed.length > m_options.max_size)
            outcome = Outcome::Failed;
        else if (!size_as_stated(probed))
            outcome = Outcome::Failed;
        else if (!probed.ranges_refused && split) {
            outcome = fetch_pieces(probed);
            if (outcome == Outcome::Fallback)
                outcome = fetch_whole();
        } else {
            outcome = fetch_whole();
        }
        {
            std::lock_guard lock(m_result_mutex);
            m_transfer_ended = Clock::now();
        }
        // End time is stamped before settling, so waiting for the last piece verdicts is not
        // counted as transfer time.
        outcome = settle_pieces(outcome);
    }
    drop_transfers();
    {
        std::lock_guard lock(m_result_mutex);
        if (!m_transfer_ended)
            m_transfer_ended = Clock::now();
    }
    // Read before the file is closed: whole only when the outcome is Complete and every expected
    // byte was counted once.
    const bool whole =
        outcome == Outcome::Complete && m_total >= 0 && m_downloaded.load() == m_total;
    // The checker reads m_fd, so it ends before the descriptor is closed.
    end_check();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // For a failure, total falls back to the bytes counted when no length was ever learned.
    if (outcome != Outcome::Cancelled)
        emit({.kind = DownloadEventKind::Finished,
              .total = m_total >= 0 ? m_total : m_downloaded.load(),
              .whole = whole});
}

// The checker's workers may be waking the transfer loop under m_multi_mutex:
// they are joined outside it.
void Downloader::Task::end_check()
{
    // check is destroyed at the end of the function, after the lock is released.
    std::unique_ptr<PieceCheck> check;
    {
        std::lock_guard lock(m_multi_mutex);
        check = std::move(m_check);
    }
}

void Downloader::Task::set_verdict(PackageVerdict verdict)
{
    std::lock_guard lock(m_result_mutex);
    m_verdict = verdict;
}

// The server must announce the size the statement gives; a reply without a
// length is held to it while it arrives.
bool Downloader::Task::size_as_stated(const Probe& probed)
{
    // Passes when there is no statement, when the probe failed (the length is then judged as the
    // reply arrives) or when the lengths agree. A probe of 999 bytes against a statement of 1000
    // gives OtherFile.
    if (!m_statement || !probed.ok || probed.length == m_statement->size)
        return true;
    platform::log_warning(kLogCategory, "the package has " + std::to_string(probed.length) +
                                            " bytes, its statement says " +
                                            std::to_string(m_statement->size));
    set_verdict(PackageVerdict::OtherFile);
    return false;
}

// Tells the checker which bytes are in; a piece fetched again says so itself
// once it is whole.
void Downloader::Task::report_written(const EngineTransfer& t, std::int64_t from)
{
    if (m_check && t.role != TransferRole::Refetch)
        m_check->written(from, t.pos);
}

// A piece that does not match is fetched once more on a new connection; a
// second mismatch, or one that cannot be fetched alone, ends the download.
std::optional<Downloader::Task::Outcome> Downloader::Task::on_mismatch(std::int64_t piece)
{
    // insert().second is false when the piece was already fetched again once, so a second mismatch
    // ends with BadSignature.
    if (m_whole_mode || !m_refetched.insert(piece).second) {
        platform::log_warning(kLogCategory, "piece " + std::to_string(piece) +
                                                " does not match its statement: bad signature");
        set_verdict(PackageVerdict::BadSignature);
        return Outcome::Failed;
    }
    platform::log_warning(kLogCategory, "piece " + std::to_string(piece) +
                                            " does not match its statement; fetching it again");
    // Held before the refetch writes over the piece's bytes.
    m_check->hold(piece);
    EngineTransfer& t = new_transfer(TransferRole::Refetch);
    configure(t);
    // A fresh connection that is not kept, so the bytes do not come again over the connection that
    // delivered the wrong ones.
    curl_easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(t.easy, CURLOPT_FORBID_REUSE, 1L);
    t.piece = piece;
    t.pos = piece_first(piece);
    // last is inclusive: first plus length minus one.
    t.last = t.pos + piece_length(m_total, piece) - 1;
    t.attempts = 0;
    start_range(t);
    return std::nullopt;
}

std::optional<Downloader::Task::Outcome> Downloader::Task::on_refetch_done(EngineTransfer& t,
                                                                           CURLcode code)
{
    // A reply that ended without body bytes is judged here from its headers.
    if (t.verdict == ReplyVerdict::Pending)
        t.verdict = reply_verdict(t);
    // Done only when the whole range is written, that is when pos is one past last.
    if (code == CURLE_OK && t.verdict == ReplyVerdict::Accepted && t.pos == t.last + 1) {
        emit({.kind = DownloadEventKind::ConnectionEnded, .position = t.last});
        m_check->release(t.piece);
        return std::nullopt;
    }
    emit({.kind = DownloadEventKind::ConnectionFailed, .position = t.pos});
    // Only a transport failure on an accepted reply with attempts left is retried, resuming at
    // pos.
    if (t.write_failed || t.verdict != ReplyVerdict::Accepted ||
        t.attempts >= m_options.attempts_per_piece)
        return Outcome::Failed;
    start_range(t);
    return std::nullopt;
}

// Once every byte is in, waits for the last pieces' verdicts, fetching a
// piece found wrong at the end once more as during the download.
Downloader::Task::Outcome Downloader::Task::settle_pieces(Outcome outcome)
{
    // Only a complete download with a checker has pieces still being checked.
    if (!m_check || outcome != Outcome::Complete)
        return outcome;
    // Tells the checker that every byte up to m_total is in.
    m_check->advance(m_total);  // every byte is in
    while (true) {
        const PieceCheck::Verdict verdict = m_check->wait();
        if (verdict == PieceCheck::Verdict::Stopped)
            return Outcome::Cancelled;
        if (verdict == PieceCheck::Verdict::Matched) {
            set_verdict(PackageVerdict::Good);
            return Outcome::Complete;
        }
        // A verdict other than Stopped or Matched may come with no mismatch to take; the loop then
        // waits again.
        const auto piece = m_check->take_mismatch();
        if (!piece)
            continue;
        // Either ends the download at once or starts the refetch; drive() then runs it until no
        // handle is left.
        if (const auto ended = on_mismatch(*piece))
            return *ended;
        // A refetch that completes goes back to waiting, since its piece is checked again.
        const Outcome refetched =
            drive([&](EngineTransfer& t, CURLcode code) { return on_refetch_done(t, code); });
        if (refetched != Outcome::Complete)
            return refetched;
    }
}

// The transfer stays in m_transfers until drop_transfers frees its handle and header list.
EngineTransfer& Downloader::Task::new_transfer(TransferRole role)
{
    auto t = std::make_unique<EngineTransfer>();
    t->task = this;
    t->role = role;
    t->easy = curl_easy_init();
    m_transfers.push_back(std::move(t));
    return *m_transfers.back();
}

void Downloader::Task::configure(EngineTransfer& t)
{
    CURL* e = t.easy;
    // An empty url means the package's address.
    curl_easy_setopt(e, CURLOPT_URL, t.url.empty() ? m_url.c_str() : t.url.c_str());
    // Lets drive() find the transfer of a finished easy handle.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // libcurl writes its error text here; log_transfer reads it.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    // The transfers run on a worker thread, where libcurl must not use signals for timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // Cancelling during a slow name lookup must not wait for the resolver thread.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Also holds after redirects, so no redirect can reach another protocol.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Varnel-Update/" VARNEL_VERSION_NUMBER);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, m_options.connect_timeout_ms);
    // A connection that delivers nothing for the receive limit is given up.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Seconds, rounded up: 2500 ms gives 3 s. 0 ms gives (0 + 999) / 1000 = 0, raised to the
    // minimum of 1 s.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, (m_options.receive_timeout_ms + 999) / 1000));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, m_options.receive_buffer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, header_callback);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, body_callback);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // Without this libcurl never calls the progress function, and neither cancellation nor the
    // send limit would be checked during a transfer.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress_callback);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    // NOBODY makes the probe a HEAD request.
    if (t.role == TransferRole::Probe)
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
}

void Downloader::Task::add(EngineTransfer& t)
{
    // Each attempt is judged afresh: the headers, verdict and send clock of the last attempt are
    // cleared.
    t.reply = DownloadReply{};
    t.verdict = ReplyVerdict::Pending;
    t.connected_seen = {};
    ++t.attempts;
    curl_multi_add_handle(m_multi, t.easy);
    t.in_multi = true;
    ++m_active;
}

void Downloader::Task::remove(EngineTransfer& t)
{
    // A handle that already left the multi is skipped, so m_active is never decremented twice.
    if (!t.in_multi)
        return;
    curl_multi_remove_handle(m_multi, t.easy);
    t.in_multi = false;
    --m_active;
}

// Each handle leaves the multi before it is cleaned up, and m_active is reset to match the empty
// set.
void Downloader::Task::drop_transfers()
{
    for (auto& t : m_transfers) {
        remove(*t);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
    }
    m_transfers.clear();
    m_active = 0;
}

// Runs the multi handle until a handler ends the phase, cancellation, or no handle is left.
Downloader::Task::Outcome Downloader::Task::drive(const DoneHandler& on_done)
{
    while (true) {
        if (cancelled())
            return Outcome::Cancelled;
        int still_running = 0;
        // Callbacks for headers, bodies and progress run inside this call.
        curl_multi_perform(m_multi, &still_running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            EngineTransfer* t = nullptr;
            // CURLOPT_PRIVATE maps the finished handle back to its transfer.
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode code = message->data.result;
            log_transfer(*t, code);
            // Removed before its handler runs, so the handler can add the same handle again with
            // start_range.
            remove(*t);
            if (cancelled())
                return Outcome::Cancelled;
            // Refetches are routed to on_refetch_done whatever phase started them.
            const auto outcome =
                t->role == TransferRole::Refetch ? on_refetch_done(*t, code) : on_done(*t, code);
            if (outcome)
                return *outcome;
        }
        // Mismatches the checker found since the last round start their refetch here.
        if (m_check)
            if (const auto piece = m_check->take_mismatch())
                if (const auto outcome = on_mismatch(*piece))
                    return *outcome;
        // Complete only means no handle is left; callers check whether the bytes add up.
        if (m_active == 0)
            return Outcome::Complete;
        // Returns after kPollMs at the latest, or earlier on activity or curl_multi_wakeup.
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
}

// result receives the code of the finished transfer; it stays CURLE_OK when the run is cancelled
// first.
Downloader::Task::Outcome Downloader::Task::run_alone(EngineTransfer& t, CURLcode& result)
{
    configure(t);
    add(t);
    result = CURLE_OK;
    return drive([&](EngineTransfer&, CURLcode code) -> std::optional<Outcome> {
        result = code;
        return std::nullopt;
    });
}

// The statement is kept in memory, capped by kStatementFileMax. It returns true only when the
// statement's signature and contents were judged Good.
bool Downloader::Task::fetch_statement()
{
    EngineTransfer& t = new_transfer(TransferRole::Statement);
    t.url = request_address(m_options.statement_url);
    CURLcode result = CURLE_OK;
    const Outcome outcome = run_alone(t, result);
    // A reply that had headers but no body is judged here; with no status line, status is 0 and it
    // counts as no answer.
    if (t.verdict == ReplyVerdict::Pending && t.reply.status != 0)
        t.verdict = reply_verdict(t);
    StatementFetch fetched = StatementFetch::NoAnswer;
    if (outcome == Outcome::Complete) {
        // A non-200 status or a body over the cap counts as refused. A transport error on an
        // accepted reply stays NoAnswer.
        if (t.verdict == ReplyVerdict::Bad || t.write_failed)
            fetched = StatementFetch::Refused;  // another answer, or more than a statement
        else if (result == CURLE_OK && t.verdict == ReplyVerdict::Accepted)
            fetched = StatementFetch::Arrived;
    }
    PackageVerdict verdict = PackageVerdict::NotChecked;
    std::optional<ReleaseStatement> statement;
    std::string why;
    if (fetched == StatementFetch::Refused) {
        verdict = PackageVerdict::BadSignature;
        why = t.write_failed ? "the reply is larger than a statement"
                             : "the reply has status " + std::to_string(t.reply.status);
    } else if (fetched == StatementFetch::NoAnswer) {
        why = "no answer";
    }
    if (fetched == StatementFetch::Arrived) {
        CheckedStatement checked = check_statement_file(t.body, *m_options.trust_key);
        verdict = checked.statement ? judge_statement(*checked.statement, m_options.address_name,
                                                      m_options.lowest_release)
                                    : PackageVerdict::BadSignature;
        if (!checked.statement)
            why = checked.error;
        else
            why = "it names \"" + checked.statement->file_name + "\", " +
                  std::to_string(checked.statement->size) + " bytes, release " +
                  std::to_string(checked.statement->release) + "; expected \"" +
                  m_options.address_name + "\", release at least " +
                  std::to_string(m_options.lowest_release);
        if (verdict == PackageVerdict::Good)
            statement = std::move(checked.statement);
    }
    platform::log(verdict == PackageVerdict::Good ? platform::LogLevel::Info
                                                  : platform::LogLevel::Warning,
                  kLogCategory,
                  std::string("release statement: ") +
                      (verdict == PackageVerdict::Good         ? "signature good"
                       : verdict == PackageVerdict::NotChecked ? "not checked"
                                                               : verdict_name(verdict)) +
                      (why.empty() ? "" : ": " + why));
    {
        std::lock_guard lock(m_result_mutex);
        m_statement_fetch = fetched;
        // Good is only said once every piece matched.
        if (verdict != PackageVerdict::Good)
            m_verdict = verdict;
        m_statement = statement;
    }
    // The statement's handle is freed so it never takes part in the package's transfers.
    drop_transfers();
    return statement.has_value();
}

Downloader::Task::Probe Downloader::Task::probe()
{
    EngineTransfer& t = new_transfer(TransferRole::Probe);
    CURLcode result = CURLE_OK;
    const Outcome outcome = run_alone(t, result);
    Probe probed;
    // A cancelled probe reports ok false.
    if (outcome == Outcome::Cancelled)
        return probed;
    // A 200 with "Content-Length: 5000" gives ok and length 5000. A 206 or a missing length makes
    // the probe unusable, and the file is fetched whole.
    probed.ok = result == CURLE_OK && t.reply.status >= 200 && t.reply.status < 300 &&
                t.reply.status != 206 && t.reply.content_length >= 0;
    probed.length = t.reply.content_length;
    // Accept-Ranges is compared with "none" in any case.
    probed.ranges_refused =
        text::to_lower_ascii(trim_header_value(t.reply.accept_ranges)) == "none";
    // If-Range takes strong validators only.
    if (!t.reply.etag.empty() && !t.reply.etag.starts_with("W/"))
        probed.etag = t.reply.etag;
    char* effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    // Falls back to the escaped address when libcurl gives no effective address.
    probed.url = effective ? effective : m_url;
    return probed;
}

// Preallocates the file, only when the file system has room for it and the
// margin besides; otherwise the download fails before a byte of it arrives.
bool Downloader::Task::reserve(std::int64_t size)
{
    // Emptied first, so bytes of an earlier attempt, such as pieces before a fallback, never
    // remain.
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    if (size <= 0)
        return true;
    struct statvfs room {};
    // When fstatvfs fails, the room check is skipped and posix_fallocate decides.
    if (::fstatvfs(m_fd, &room) == 0) {
        // long double keeps blocks times block size from overflowing; the file needs size plus
        // free_space_margin.
        const auto free = static_cast<long double>(room.f_bavail) * room.f_frsize;
        if (free < static_cast<long double>(size) + m_options.free_space_margin) {
            platform::log_warning(kLogCategory, "disk full: " + std::to_string(size) +
                                                    " bytes needed, " +
                                                    std::to_string(static_cast<long long>(free)) +
                                                    " free in " + m_options.destination);
            m_disk_full = true;
            return false;
        }
    }
    // posix_fallocate returns its error number instead of setting errno.
    const int rc = ::posix_fallocate(m_fd, 0, size);
    if (rc == 0)
        return true;
    // Some file systems cannot preallocate; a sparse file of the right size will do.
    if (rc == EOPNOTSUPP || rc == EINVAL)
        return ::ftruncate(m_fd, size) == 0;
    return false;
}

// pwrite may write less than asked; the loop continues from where it stopped and retries after
// EINTR.
bool Downloader::Task::write_at(std::int64_t offset, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(m_fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Only running out of space is reported through disk_full(); other errors just fail
            // the write.
            if (errno == ENOSPC)
                m_disk_full = true;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

Downloader::Task::Outcome Downloader::Task::fetch_pieces(const Probe& probed)
{
    // The probed length is the total that every range and Content-Range is held to.
    m_total = probed.length;
    m_downloaded = 0;
    if (!reserve(m_total))
        return Outcome::Failed;
    emit({.kind = DownloadEventKind::Started, .total = m_total});
    // The queue hands out the pieces one by one, sized from the total, the connection count and
    // the piece limits.
    m_pieces.emplace(m_total, m_options.connections, m_options.min_piece, m_options.max_piece);
    // At most one handle per connection, fewer when there are fewer pieces.
    for (int i = 0; i < m_options.connections; ++i) {
        const auto piece = m_pieces->next();
        if (!piece)
            break;
        EngineTransfer& t = new_transfer(TransferRole::Range);
        configure(t);
        take_piece(t, *piece);
    }
    const Outcome outcome = drive([&](EngineTransfer& t, CURLcode code) -> std::optional<Outcome> {
        // A reply that ended without body bytes is judged here from its headers.
        if (t.verdict == ReplyVerdict::Pending)
            t.verdict = reply_verdict(t);
        // A 200, a 416, a wrong Content-Range or a changed ETag makes transfer() fetch the whole
        // file, and reserve(0) discards what came so far.
        if (t.verdict == ReplyVerdict::Refused)
            return Outcome::Fallback;
        // The handle takes the next piece; with none left it stays out of the multi, and drive()
        // ends once every handle is out.
        if (code == CURLE_OK && t.verdict == ReplyVerdict::Accepted && t.pos == t.last + 1) {
            emit({.kind = DownloadEventKind::ConnectionEnded, .position = t.last});
            // The next piece goes out on the same handle, so on the same
            // connection when the server keeps it open.
            if (const auto piece = m_pieces->next())
                take_piece(t, *piece);
            return std::nullopt;
        }
        emit({.kind = DownloadEventKind::ConnectionFailed, .position = t.pos});
        // A too-long body or a failed write fails at once; other failures retry until
        // attempts_per_piece.
        if (t.write_failed || t.attempts >= m_options.attempts_per_piece)
            return Outcome::Failed;
        start_range(t);  // resume where this connection stopped
        return std::nullopt;
    });
    drop_transfers();
    m_pieces.reset();
    // Every handle finished but bytes are missing: with total 1000 and 990 counted, this fails.
    if (outcome == Outcome::Complete && m_downloaded.load() != m_total)
        return Outcome::Failed;
    return outcome;
}

void Downloader::Task::take_piece(EngineTransfer& t, const Piece& piece)
{
    t.pos = piece.first;
    t.last = piece.last;
    t.attempts = 0;
    start_range(t);
}

void Downloader::Task::start_range(EngineTransfer& t)
{
    // first moves to the resume point, so a piece 0-999 cut at 400 asks for 400-999 and expects
    // "bytes 400-999/<total>".
    t.first = t.pos;
    const std::string range = std::to_string(t.first) + "-" + std::to_string(t.last);
    curl_easy_setopt(t.easy, CURLOPT_RANGE, range.c_str());
    // The If-Range list is made once per handle and kept for its later pieces and retries. A
    // changed file then answers 200, which is Refused.
    if (!m_etag.empty() && !t.headers) {
        t.headers = curl_slist_append(nullptr, ("If-Range: " + m_etag).c_str());
        curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
    }
    add(t);
    emit({.kind = DownloadEventKind::ConnectionStarted, .position = t.first, .range_last = t.last});
}

// Fetches the file with one request on one handle; the length comes from its headers or the
// statement, or from the bytes of a chunked reply.
Downloader::Task::Outcome Downloader::Task::fetch_whole()
{
    m_whole_mode = true;
    if (m_check)
        m_check->restart();  // before the file is emptied
    // Unknown until judge_reply_and_reserve accepts the reply's headers.
    m_total = -1;
    m_downloaded = 0;
    if (!reserve(0))
        return Outcome::Failed;
    EngineTransfer& t = new_transfer(TransferRole::Whole);
    configure(t);
    add(t);
    emit({.kind = DownloadEventKind::ConnectionStarted, .position = 0, .range_last = -1});
    const Outcome outcome =
        drive([&](EngineTransfer& done, CURLcode code) -> std::optional<Outcome> {
            if (done.verdict == ReplyVerdict::Pending)
                done.verdict = judge_reply_and_reserve(done);
            // Without a length only the closing chunk of a chunked reply proves the end;
            // a reply that just stops may have been cut off.
            const bool whole = code == CURLE_OK && done.verdict == ReplyVerdict::Accepted &&
                               (m_total >= 0 ? done.pos == m_total : done.reply.chunked);
            if (!whole) {
                emit({.kind = DownloadEventKind::ConnectionFailed, .position = done.pos});
                return Outcome::Failed;
            }
            // A chunked reply without a length makes its byte count the total.
            if (m_total < 0)
                m_total = done.pos;
            emit({.kind = DownloadEventKind::ConnectionEnded, .position = done.pos - 1});
            return Outcome::Complete;
        });
    drop_transfers();
    return outcome;
}

// Judges a reply from its status and headers alone, by the role of its transfer.
ReplyVerdict Downloader::Task::reply_verdict(const EngineTransfer& t) const
{
    const DownloadReply& reply = t.reply;
    if (t.role == TransferRole::Statement)
        return reply.status == 200 ? ReplyVerdict::Accepted : ReplyVerdict::Bad;
    if (t.role == TransferRole::Range || t.role == TransferRole::Refetch) {
        // 200 means the range was ignored and 416 means it was refused; both lead to the
        // whole-file request.
        if (reply.status == 200 || reply.status == 416)
            return ReplyVerdict::Refused;
        if (reply.status != 206)
            return ReplyVerdict::Bad;
        // The reply must cover exactly the bytes asked for, within the probed total.
        if (!content_range_is(reply.content_range, t.first, t.last, m_total))
            return ReplyVerdict::Refused;
        // A reply without an ETag passes; a differing ETag means another file.
        if (!m_etag.empty() && !reply.etag.empty() && reply.etag != m_etag)
            return ReplyVerdict::Refused;
        return ReplyVerdict::Accepted;
    }
    // Probe and whole-file replies: only a 200 whose length, if given, is at most max_size. A
    // missing length (-1) passes.
    if (reply.status != 200 || reply.content_length > m_options.max_size)
        return ReplyVerdict::Bad;
    return ReplyVerdict::Accepted;
}

// The whole file's reply, once its headers are in: judged and, when it is
// taken, its length learned, the file reserved and Started emitted.
ReplyVerdict Downloader::Task::judge_reply_and_reserve(EngineTransfer& t)
{
    // Range and statement replies are only judged; only an accepted whole-file reply reserves
    // space.
    const ReplyVerdict verdict = reply_verdict(t);
    if (t.role != TransferRole::Whole || verdict != ReplyVerdict::Accepted)
        return verdict;
    m_total = t.reply.content_length;
    // A length that contradicts the statement is refused before any body byte is written.
    if (m_statement) {
        if (m_total >= 0 && m_total != m_statement->size) {
            platform::log_warning(kLogCategory, "the package has " + std::to_string(m_total) +
                                                    " bytes, its statement says " +
                                                    std::to_string(m_statement->size));
            set_verdict(PackageVerdict::OtherFile);
            return ReplyVerdict::Bad;
        }
        // A reply without a length is held to the statement's size.
        m_total = m_statement->size;
    }
    // A total of 0 or an unknown total reserves nothing; the file was emptied by fetch_whole.
    if (m_total > 0 && !reserve(m_total))
        return ReplyVerdict::Bad;
    // Started is sent once, when the headers are accepted, with the total known by then or -1.
    emit({.kind = DownloadEventKind::Started, .total = m_total});
    return ReplyVerdict::Accepted;
}

std::size_t Downloader::Task::on_header(EngineTransfer& t, std::string_view line)
{
    // Each status line, including one of a redirect, clears the earlier headers, so only the last
    // reply's headers remain.
    if (line.starts_with("HTTP/")) {
        t.reply = DownloadReply{};
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos)
            t.reply.status = static_cast<long>(parse_count(line.substr(space + 1, 3)).value_or(0));
        return line.size();
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return line.size();
    // Header names are compared in lower case; lines without a colon, such as the closing blank
    // line, are ignored.
    const std::string name = text::to_lower_ascii(trim_header_value(line.substr(0, colon)));
    const std::string_view value = trim_header_value(line.substr(colon + 1));
    if (name == "content-length")
        t.reply.content_length = parse_count(value).value_or(-1);
    else if (name == "content-range")
        t.reply.content_range = std::string(value);
    else if (name == "etag")
        t.reply.etag = std::string(value);
    else if (name == "accept-ranges")
        t.reply.accept_ranges = std::string(value);
    else if (name == "transfer-encoding")
        t.reply.chunked = text::to_lower_ascii(value).find("chunked") != std::string::npos;
    // Always the full length, so no header line aborts the transfer.
    return line.size();
}

// Writes body bytes at the transfer's position after its reply is judged, and counts them.
std::size_t Downloader::Task::on_body(EngineTransfer& t, const char* data, std::size_t size)
{
    // The first body bytes trigger judging, so a refused reply never writes a byte.
    if (t.verdict == ReplyVerdict::Pending)
        t.verdict = judge_reply_and_reserve(t);
    // Returning 0 aborts the transfer of a reply that was not accepted.
    if (t.verdict != ReplyVerdict::Accepted)
        return 0;
    if (t.role == TransferRole::Statement) {
        // The statement is kept only while it fits kStatementFileMax; write_failed marks it
        // refused.
        if (t.body.size() + size > kStatementFileMax) {
            t.write_failed = true;
            return 0;
        }
        t.body.append(data, size);
        return size;
    }
    const std::int64_t end = t.pos + static_cast<std::int64_t>(size);
    const bool ranged = t.role == TransferRole::Range || t.role == TransferRole::Refetch;
    // Piece 0-999 at pos 900 receiving 200 bytes gives end 1100 > 1000 and fails. A whole reply is
    // held to its total, or to max_size when the total is unknown.
    const bool too_long = ranged         ? end > t.last + 1
                          : m_total >= 0 ? end > m_total
                                         : end > m_options.max_size;
    if (too_long || !write_at(t.pos, data, size)) {
        t.write_failed = true;
        return 0;
    }
    const std::int64_t from = t.pos;
    t.pos = end;
    m_received.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    // A piece fetched again was counted the first time.
    if (t.role != TransferRole::Refetch)
        m_downloaded.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    report_written(t, from);
    return size;
}

// libcurl calls this often during a transfer; a non-zero return aborts it.
int Downloader::Task::on_progress(EngineTransfer& t)
{
    if (cancelled())
        return 1;
    // Send limit: the request must have gone out within the limit after connecting.
    curl_off_t connect_us = 0;
    curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connect_us);
    // A connect time above zero means the connection is up, and a request size of zero means the
    // request has not gone out.
    if (connect_us > 0) {
        long request_size = 0;
        curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &request_size);
        if (request_size == 0) {
            const auto now = Clock::now();
            // The first sighting starts the clock; more than send_timeout_ms later, the transfer
            // is aborted.
            if (t.connected_seen == Clock::time_point{})
                t.connected_seen = now;
            else if (now - t.connected_seen > std::chrono::milliseconds(m_options.send_timeout_ms))
                return 1;
        }
    }
    return 0;
}

Downloader::Downloader()
{
    init_curl_once();
}

Downloader::~Downloader()
{
    cancel();
}

// Refuses while a download runs. The finished worker is joined before its Task is replaced, so the
// thread never outlives the Task it points to.
bool Downloader::start(DownloadOptions options, EventHandler on_event)
{
    if (running())
        return false;
    if (m_worker.joinable())
        m_worker.join();
    m_received = 0;
    m_downloaded = 0;
    m_task =
        std::make_unique<Task>(std::move(options), std::move(on_event), m_received, m_downloaded);
    // The thread holds a plain pointer; the Task stays owned by m_task until the next start or
    // destruction, both of which join first.
    m_worker = std::thread([task = m_task.get()] { task->run(); });
    return true;
}

// Blocks until the worker has returned from run().
void Downloader::cancel()
{
    if (m_task)
        m_task->cancel();
    if (m_worker.joinable())
        m_worker.join();
}

StatementFetch Downloader::statement_fetch() const
{
    return m_task ? m_task->statement_fetch() : StatementFetch::NotAsked;
}

std::optional<ReleaseStatement> Downloader::statement() const
{
    return m_task ? m_task->statement() : std::nullopt;
}

PackageVerdict Downloader::verdict() const
{
    return m_task ? m_task->verdict() : PackageVerdict::NotChecked;
}

bool Downloader::disk_full() const
{
    return m_task && m_task->disk_full();
}

std::optional<std::chrono::steady_clock::time_point> Downloader::transfer_ended() const
{
    return m_task ? m_task->transfer_ended() : std::nullopt;
}

bool Downloader::running() const
{
    // True from start until run() has cleaned up and set m_done.
    return m_task && !m_task->done();
}

}  // namespace update
