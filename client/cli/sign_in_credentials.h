#pragma once
// Who varnel-rank signs in as: the name and password file given on the
// command line, or what the client remembered in config.ini.

#include "client/settings/credentials.h"

#include <string>
#include <vector>

namespace cli {

struct Credentials {
    std::string user;
    std::string password;
    std::string error;                  // why there are none
    std::vector<std::string> warnings;  // worth telling, not worth stopping for
};

// The password is the file's first line without a leading UTF-8
// byte-order mark, trimmed as the client trims the password box. "-" reads
// the standard input; a pipe serves as well as a file. A file that other
// users may read gives a warning (as ssh does with keys) and is still used.
Credentials credentials_from_file(const std::string& user, const std::string& password_file);

// "用户名" and the deciphered "密码" of config.ini in `run_dir`, when
// 记住密码 is on and the file was written on this machine (the fingerprints
// the client's machine check accepts). Unlike the client, a file from
// another machine is only refused, never deleted: it is the client's to clear.
Credentials remembered_credentials(
    const std::string& run_dir,
    const settings::FingerprintSource& fingerprints = settings::default_fingerprints);

}  // namespace cli
