/*
 * Drives sign-in and sign-out for the AccountPanel that owns it and wires the shared context's
 * hooks to them. A sign-in runs the service checks, sends the credentials through the session and
 * fills the panel. It then waits for the news pane before showing the recommendations.
 * m_generation lets a later sign-in or a sign-out cancel that last step, and m_in_request blocks a
 * second request during the blocking exchange. The destructor clears every function and hook it
 * installed in the context.
 */
#include "client/account/ui/session_controller.h"

#include "client/account/account_session.h"
#include "client/account/service_period.h"
#include "client/account/service_status.h"
#include "client/account/sign_out.h"
#include "client/account/ui/account_panel.h"
#include "client/account/ui/news_pane.h"
#include "client/account/ui/service_checks.h"
#include "client/account/update_check.h"
#include "client/settings/credentials.h"
#include "client/ui/app_context.h"
#include "client/ui/browser_agent.h"
#include "client/ui/seams.h"
#include "text/cut.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

namespace account {
namespace {

QString trimmed(const QString& text)
{
    return QString::fromStdString(text::trim(text.toStdString()));
}

}  // namespace

SessionController::SessionController(ui::AppContext& context, AccountPanel* panel)
    : QObject(panel), m_context(context), m_panel(panel)
{
    setObjectName(QStringLiteral("会话"));

    connect(panel, &AccountPanel::sign_in_requested, this, [this] { sign_in(); });
    connect(panel, &AccountPanel::sign_out_requested, this, &SessionController::sign_out);

    // Installed into the shared context so other code can sign in with given credentials and read
    // the panel's fields through this controller.
    context.sign_in_request = [this](const QString& user, const QString& password, QString* error) {
        return sign_in_request(user, password, error);
    };
    context.user_name_text = [this] { return m_panel->user_name_edit()->text(); };
    context.password_text = [this] { return m_panel->password_edit()->text(); };

    // The hooks live as long as the panel: the shell and the panel share the
    // main window's life.
    ui::ShellHooks& hooks = context.hooks;
    hooks.check_service_status = [this] {
        if (m_context.session)
            status_check(*m_context.session);
    };
    hooks.check_for_update = [this] { return run_update_check(m_context); };
    hooks.show_news_and_wait = [this](std::function<void()> loaded) {
        show_news_and_wait(std::move(loaded));
    };
    hooks.automatic_sign_in = [this](std::function<void()> done) {
        automatic_sign_in(std::move(done));
    };
    hooks.timed_sign_in = [this] { sign_in(); };
    hooks.reload_news = [this] { reload_news_hourly(); };
    hooks.sign_out = [this] { sign_out(); };
}

SessionController::~SessionController()
{
    m_context.sign_in_request = nullptr;
    m_context.user_name_text = nullptr;
    m_context.password_text = nullptr;
    m_context.hooks = {};
}

void SessionController::sign_in(std::function<void(bool)> finished)
{
    // When a request is already busy or there is no session, the sign-in fails at once: finished
    // is called synchronously with false and no signal is emitted.
    if (m_in_request || !m_context.session) {
        if (finished)
            finished(false);
        return;
    }
    // The generation is taken before the checks, so any earlier sign-in still waiting for the news
    // pane is superseded from here on.
    const unsigned generation = ++m_generation;
    if (!run_service_checks(m_context)) {
        // Handing over to the updater: the client is ending.
        Q_EMIT sign_in_finished(false);
        if (finished)
            finished(false);
        return;
    }

    QString error;
    // The request gets the trimmed text, but store_credentials later writes the fields' untrimmed
    // text on success.
    const bool ok = sign_in_request(trimmed(m_panel->user_name_edit()->text()),
                                    trimmed(m_panel->password_edit()->text()), &error);
    // Recorded whether or not the request succeeded, so a failed attempt leaves the session marked
    // as signed out.
    m_context.session->set_signed_in(ok);
    if (!ok) {
        ui::message_box(QStringLiteral("登录失败！错误信息：") + error, QStringLiteral("提示"));
        Q_EMIT sign_in_finished(false);
        if (finished)
            finished(false);
        return;
    }

    if (m_context.config) {
        settings::store_credentials(
            *m_context.config, m_panel->user_name_edit()->text().toStdString(),
            m_panel->password_edit()->text().toStdString(), std::string(kVersionCaption));
    }
    const AccountRecord& record = m_context.session->record();
    m_panel->show_details(QString::fromStdString(record.username),
                          QString::fromStdString(record.web_name));
    // The status line greets the user.
    if (m_context.events)
        Q_EMIT m_context.events->signed_in();

    // A copy of finished runs once the news has loaded or kNewsWaitMs has passed; if the
    // controller is gone by then, it never runs.
    m_panel->news()->when_loaded(
        this, [this, generation, finished] { finish_sign_in(generation, finished); }, kNewsWaitMs);
}

void SessionController::finish_sign_in(unsigned generation,
                                       const std::function<void(bool)>& finished)
{
    // A later sign-in or a sign-out has taken over the panel meanwhile.
    if (generation == m_generation) {
        m_panel->news()->repaint();
        hide_pane_scroll_bars(m_panel->news());
        m_panel->show_recommendations();
        Q_EMIT sign_in_finished(true);
    }
    // The caller's callback still gets true when the generation is stale; only the panel changes
    // are skipped.
    if (finished)
        finished(true);
}

bool SessionController::sign_in_request(const QString& user_name, const QString& password,
                                        QString* error)
{
    if (!m_context.session || m_in_request)
        return false;
    m_in_request = true;
    // Let the window paint before the blocking exchange; no input is taken,
    // so nothing can start a second sign-in meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const SignInResult result =
        m_context.session->sign_in_request(user_name.toStdString(), password.toStdString(),
                                           m_panel->user_name_edit()->text().toStdString());
    // Cleared before any early return, so a failed request does not block the next one.
    m_in_request = false;
    if (!result.ok) {
        if (error)
            *error = QString::fromStdString(result.error);
        return false;
    }

    const AccountRecord& record = m_context.session->record();
    m_panel->show_edition(result.edition);
    // The status line shows the site's name and address.
    if (m_context.events)
        Q_EMIT m_context.events->account_refreshed();
    // The period is computed from the record's start and end texts against m_clock(); texts that
    // do not convert count as the zero date.
    m_panel->show_period(service_period(record.web_starttime, record.web_endtime, m_clock()));
    m_panel->give_recommendation_pictures();
    // Points the pane at the service news page and marks it as loading, which is what sign_in's
    // later when_loaded call waits for.
    show_news();
    ui::set_browser_user_agent(QString::fromStdString(m_context.session->client_user_agent()));
    return true;
}

void SessionController::sign_out()
{
    if (!m_context.session)
        return;
    // Bumping the generation makes any pending finish_sign_in skip its panel changes, so the
    // recommendations do not reappear after sign-out.
    ++m_generation;
    AccountRecord& record = m_context.session->record();
    clear_signed_out_fields(record);
    m_panel->hide_details();
    send_logout(record.site_url);
    show_news();
    m_panel->show_signed_out_picture();
    m_context.session->set_signed_in(false);
    // The results list empties and the check-up shows its overview again.
    if (m_context.events)
        Q_EMIT m_context.events->signed_out();
}

void SessionController::show_news()
{
    m_panel->news()->show_page(QString::fromStdString(service_news_url(m_context.endpoints)));
}

void SessionController::reload_news_hourly()
{
    // The hourly reload uses the account server's news page, unlike show_news, which uses the
    // service site's.
    m_panel->news()->show_page(QString::fromStdString(account_news_url(m_context.endpoints)));
    if (m_context.events)
        Q_EMIT m_context.events->hourly_reload();
}

void SessionController::show_news_and_wait(std::function<void()> loaded)
{
    show_news();
    m_panel->news()->when_loaded(this, std::move(loaded), kNewsWaitMs);
}

void SessionController::automatic_sign_in(std::function<void()> done)
{
    // setChecked emits no clicked signal, so ticking the box here writes nothing to config;
    // remember-password is only disabled, and its tick is left as it is.
    m_panel->auto_login_box()->setChecked(true);
    m_panel->remember_box()->setEnabled(false);
    m_panel->give_recommendation_pictures();
    // done runs after the attempt whatever its result, once the news has loaded or the wait has
    // run out.
    show_news_and_wait([this, done = std::move(done)] {
        sign_in([done](bool) {
            if (done)
                done();
        });
    });
}

}  // namespace account
