#include "client/cli/sign_in_credentials.h"

#include "client/settings/config_file.h"
#include "platform/platform.h"
#include "text/cut.h"

#include <algorithm>

namespace cli {

Credentials credentials_from_file(const std::string& user, const std::string& password_file)
{
    Credentials credentials;
    const std::optional<std::string> bytes = platform::read_file(password_file);
    if (!bytes) {
        credentials.error = "cannot read the password file " + password_file;
        return credentials;
    }
    const std::string& text = *bytes;
    credentials.user = text::trim(user);
    credentials.password = text::trim(text.substr(0, text.find('\n')));
    if (credentials.password.empty())
        credentials.error = "the password file " + password_file + " holds no password";
    return credentials;
}

Credentials remembered_credentials(const std::string& run_dir,
                                   const settings::FingerprintSource& fingerprints)
{
    Credentials credentials;
    const settings::ConfigFile config(run_dir);
    const std::string stored = settings::decipher(config.read("用户信息", "LLL"));
    const settings::MachineFingerprints here =
        fingerprints ? fingerprints() : settings::machine_fingerprints();
    if (!settings::written_here(stored, here)) {
        credentials.error = "no credentials remembered on this machine in " + config.path() +
                            " (sign in once with the client, or give --user and --password-file)";
        return credentials;
    }
    const settings::RestoredForm form = settings::restore_form(config);
    if (!form.remember) {
        credentials.error = "the client does not remember the password (记住密码 is off); give "
                            "--user and --password-file";
        return credentials;
    }
    credentials.user = text::trim(form.user_name);
    credentials.password = text::trim(form.password);
    if (credentials.user.empty() || credentials.password.empty())
        credentials.error = "config.ini holds no user name and password";
    return credentials;
}

}  // namespace cli
