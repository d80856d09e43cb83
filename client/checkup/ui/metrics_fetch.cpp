/*
 * Runs one scrape at a time on a jthread over a copy of the shared record and merges the result on
 * the GUI thread through a queued call to finished(). A start() during a run only stores the job
 * and asks the worker to stop; finished() then launches that job before calling the ended run's
 * callback.
 */
#include "client/checkup/ui/metrics_fetch.h"

namespace checkup {

MetricsFetch::MetricsFetch(CheckupRecord& record, QObject* parent)
    : QObject(parent), m_record(record)
{
}

MetricsFetch::~MetricsFetch()
{
    // The worker posts to this object; once joined, Qt drops what it posted.
    m_worker.request_stop();
    if (m_worker.joinable())
        m_worker.join();
}

void MetricsFetch::start(std::string domain, ScrapeOptions options, std::function<void()> done)
{
    // Only one job waits: a second start() during the same run replaces the first.
    m_pending = Job{std::move(domain), std::move(options), std::move(done)};
    if (m_running) {
        // The superseded run's finished() then has no callback to call.
        m_done = nullptr;
        m_worker.request_stop();
        return;  // launched once the stopped fetch reports back
    }
    launch();
}

void MetricsFetch::stop()
{
    if (m_running)
        m_worker.request_stop();
}

void MetricsFetch::discard()
{
    if (!m_running)
        return;
    m_discard = true;
    m_worker.request_stop();
}

void MetricsFetch::launch()
{
    Job job = std::move(*m_pending);
    m_pending.reset();
    if (m_worker.joinable())
        m_worker.join();
    m_done = std::move(job.done);
    m_running = true;
    m_worker = std::jthread([this, snapshot = m_record, domain = std::move(job.domain),
                             options = std::move(job.options)](std::stop_token stop) mutable {
        CheckupRecord result = snapshot;
        options.stop = stop;
        scrape_site_metrics(result, domain, options);
        QMetaObject::invokeMethod(
            this, [this, result] { finished(result); }, Qt::QueuedConnection);
    });
}

void MetricsFetch::finished(const CheckupRecord& result)
{
    if (!m_discard)
        m_record.fill_from(result);
    m_discard = false;
    m_running = false;
    m_worker.join();
    // Taken out before launch(), which sets m_done for the queued job.
    std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (m_pending)
        launch();
    if (done)
        done();
}

}  // namespace checkup
