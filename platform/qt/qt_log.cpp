/*
 * Joins Qt's message output and the platform log. route_qt_messages_to_log installs on_message as
 * Qt's handler, keeping the handler it replaced. It also sets the log filter to ask a
 * QLoggingCategory made per name, so the cores' own lines follow the same Qt logging rules.
 * on_message queues each Qt message with log_write, past the filter, then hands it to the previous
 * handler or prints Qt's formatted form to stderr.
 */
#include "platform/qt/qt_log.h"

#include "platform/log.h"

#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform_qt {

namespace {

// The handler in place before ours, or null when Qt's default was.
QtMessageHandler g_qt_handler = nullptr;

platform::LogLevel level_of(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return platform::LogLevel::Debug;
    case QtInfoMsg: return platform::LogLevel::Info;
    case QtWarningMsg: return platform::LogLevel::Warning;
    case QtCriticalMsg:
    case QtFatalMsg: return platform::LogLevel::Error;
    }
    return platform::LogLevel::Info;
}

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt has already applied its rules to this message.
    const char* category = context.category && *context.category ? context.category : "default";
    platform::log_write(level_of(type), category, message.toStdString());
    // Qt aborts once the handler returns from a fatal message, so the queue is written first,
    // waiting a bounded time.
    if (type == QtFatalMsg)
        platform::log_flush();
    if (g_qt_handler)
        g_qt_handler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// A category per name the cores use, made once and kept: QLoggingCategory
// keeps the name's pointer, and its rules follow QT_LOGGING_RULES.
class CoreCategories {
public:
    bool enabled(platform::LogLevel level, std::string_view name)
    {
        const QLoggingCategory& category = find(name);
        switch (level) {
        case platform::LogLevel::Debug: return category.isDebugEnabled();
        case platform::LogLevel::Info: return category.isInfoEnabled();
        case platform::LogLevel::Warning: return category.isWarningEnabled();
        case platform::LogLevel::Error: return category.isCriticalEnabled();
        }
        return true;
    }

private:
    const QLoggingCategory& find(std::string_view name)
    {
        // The filter is called from any thread that logs, so lookups and insertions are
        // serialised.
        std::lock_guard lock(m_mutex);
        auto it = m_categories.find(name);
        if (it == m_categories.end()) {
            auto entry = std::make_unique<Entry>();
            entry->name = std::string(name);
            // The QtInfoMsg threshold enables Info and above unless the rules say otherwise,
            // matching the log's default.
            entry->category = std::make_unique<QLoggingCategory>(entry->name.c_str(), QtInfoMsg);
            // The category keeps a pointer to entry->name. That string stays where it is because
            // the Entry lives on the heap as long as the map does.
            it = m_categories.emplace(entry->name, std::move(entry)).first;
        }
        return *it->second->category;
    }

    struct Entry {
        std::string name;
        std::unique_ptr<QLoggingCategory> category;
    };
    std::mutex m_mutex;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> m_categories;
};

}  // namespace

void route_qt_messages_to_log()
{
    static CoreCategories* categories = new CoreCategories;  // lives as long as any thread
    platform::set_log_filter([](platform::LogLevel level, std::string_view name) {
        return categories->enabled(level, name);
    });
    // Called more than once, this would keep on_message itself as the previous handler.
    g_qt_handler = qInstallMessageHandler(on_message);
}

}  // namespace platform_qt
