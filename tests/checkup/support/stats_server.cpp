/*
 * Serves canned statistics pages from a local HTTP server, with one catch-all handler that sorts
 * each request by path prefix into the overview, backlink or whois route. It answers from that
 * route's queue of pages. The queues, served counters and hold flag are shared between the test
 * thread and the server's handler threads under one mutex. A condition variable lets hold() keep a
 * route's replies back until release().
 */
#include "checkup/support/stats_server.h"

#include "support/local_server.h"

#include <chrono>

namespace checkup_test {

StatsServer::StatsServer() : m_server(std::make_unique<testsupport::LocalServer>())
{
    m_server->otherwise([this](const httplib::Request& request, httplib::Response& response) {
        // Any path without the two prefixes counts as whois, since the whois and main hosts are
        // this same server.
        Route route = Whois;
        if (request.path.starts_with("/siteall/"))
            route = Overview;
        else if (request.path.starts_with("/ajaxAction/"))
            route = Backlinks;
        StatsPage page;
        {
            std::unique_lock lock(m_mutex);
            // Waits while this route is held, but gives up after ten seconds and serves anyway.
            m_released.wait_for(lock, std::chrono::seconds(10), [&] { return m_held != route; });
            std::vector<StatsPage>& queue = m_pages[route];
            std::size_t& served = m_served[route];
            // With pages {a, b} the first request gets a and every later one b; an empty queue
            // answers 404 with an empty body.
            if (!queue.empty())
                page = queue[std::min(served, queue.size() - 1)];
            else
                page.status = 404;
            // Counted even when the reply is a 404.
            ++served;
        }
        // The reply is filled after the lock is released.
        response.status = page.status;
        response.set_content(page.body, page.content_type.c_str());
    });
}

StatsServer::~StatsServer()
{
    // Wakes any held handlers before the server is stopped.
    release();
    m_server->stop();
}

std::string StatsServer::host() const
{
    return m_server->host();
}

void StatsServer::set_pages(Route route, std::vector<StatsPage> pages)
{
    const std::lock_guard lock(m_mutex);
    m_pages[route] = std::move(pages);
    // Restarts the route at its first page.
    m_served[route] = 0;
}

void StatsServer::hold(Route route)
{
    const std::lock_guard lock(m_mutex);
    // Only one route can be held at a time; a second hold replaces the first.
    m_held = route;
}

void StatsServer::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = -1;
    }
    // Notifies after unlocking so woken handlers can take the mutex at once.
    m_released.notify_all();
}

std::vector<std::string> StatsServer::targets() const
{
    std::vector<std::string> targets;
    for (const testsupport::LocalServer::Recorded& request : m_server->log())
        targets.push_back(request.target);
    return targets;
}

std::string overview_page(const std::string& domain)
{
    // The outbound count 23, internal links 148, the record number span and the three index counts
    // here are the values the page tests expect after a good scan.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + domain +
           " SEO综合查询</title>\n<script type=\"text/javascript\">\n"
           "var url_host = '" +
           domain +
           "';\nvar key_host = 'c2VvLmV4YW1wbGU';\n"
           "$.ajax({type:'get',url:'/ajaxAction/"
           "backlink1.php',data:{domain:url_host,rn:'1718236547',cc:key_host}});\n"
           "</script></head><body>\n<ul class=\"baseinfo\">\n"
           "<li>出站链接：23个</li><li>首页内链：148个</li>\n"
           "<li>备案号：<span id=\"icp_icp\">京ICP备10218183号-1</span></li>\n</ul>\n"
           "<table><tr><td>百度收录</td><td><a href=\"http://www.baidu.com/s?wd=site:" +
           domain +
           "\" target=\"_blank\">12,400</a></td>\n"
           "<td>360收录</td><td><a href=\"http://www.so.com/s?q=site%3A" +
           domain +
           "\" target=\"_blank\">3,516</a></td>\n"
           "<td>搜狗收录</td><td><a href=\"http://www.sogou.com/web?query=site:" +
           domain + "\" target=\"_blank\">8,932</a></td></tr></table>\n</body></html>\n";
}

std::string backlink_reply()
{
    // 5862 is the backlink count the page tests expect.
    return "{\"code\":200,\"count\":5862,\"list\":[]}";
}

std::string whois_page(const std::string& created, const std::string& expires)
{
    return "<div class=\"whois\"><pre>Domain Name: example<br/>"
           "创建时间.....................: " +
           created + "<br/>过期时间.....................: " + expires +
           "<br/>注册商.......................: Example Registrar<br/></pre></div>";
}

}  // namespace checkup_test
