/*
 * Works out the competitors and alert rules for one run. The competitors given on the command line
 * are taken first, so they still apply when the history store cannot be opened. The store is then
 * opened, and `change` either saves the options' values in it or reads the saved values back. Any
 * notice the store gives while being changed replaces the notice from opening it.
 */
#include "client/cli/account_settings.h"

#include "client/ranking/history/history_store.h"

namespace cli {

namespace {

void change(const Options& options, history::HistoryStore& store, const std::string& site,
            AccountSettings& settings)
{
    std::string error;
    // Competitors that were given are saved. Otherwise the saved list becomes the run's list.
    if (options.competitors) {
        if (!store.set_competitors(site, *options.competitors, &error))
            settings.error = "the competitors were not saved: " + error;
    } else if (const auto saved = store.competitors(site, &error)) {
        settings.competitors = *saved;
    } else {
        settings.error = "the saved competitors could not be read: " + error;
    }
    // The alert rules are left alone unless --alert-move or --no-alerts was given.
    if (!options.alert_move && !options.no_alerts)
        return;
    // The rules are read, changed and saved back whole, so the fields the options don't set keep
    // their saved values.
    std::optional<history::AlertRules> rules = store.alert_rules(site, &error);
    if (!rules) {
        settings.error = "the alert rules could not be read: " + error;
        return;
    }
    if (options.alert_move) {
        rules->enabled = true;
        rules->move_places = *options.alert_move;
    }
    // This is applied after --alert-move. With both options, the new number of places is saved and
    // alerts are turned off.
    if (options.no_alerts)
        rules->enabled = false;
    if (!store.set_alert_rules(site, *rules, &error))
        settings.error = "the alert rules were not saved: " + error;
}

}  // namespace

AccountSettings apply_account_settings(const Options& options, const std::string& history_path,
                                       const std::string& site)
{
    AccountSettings settings;
    if (options.competitors)
        settings.competitors = *options.competitors;
    history::OpenedStore opened = history::HistoryStore::open(history_path);
    settings.notice = opened.notice;
    if (!opened.store) {
        settings.error = opened.error;
        return settings;
    }
    change(options, *opened.store, site, settings);
    if (std::string notice = opened.store->take_notice(); !notice.empty())
        settings.notice = std::move(notice);
    return settings;
}

}  // namespace cli
