// update_file_server: serves pseudo-random bytes on 127.0.0.1 for the
// download benchmarks. Prints the address, then serves until stdin closes.
//   update_file_server SIZE [BYTES_PER_SECOND_PER_CONNECTION] [OUT_FILE] [SECRET_KEY]
// OUT_FILE, when given (and not "-"), receives the same bytes for checksums;
// with SECRET_KEY (a varnel-sign key file) the release statement of the bytes
// (payload.zip, release 1) is signed and served at any path ending in ".sig". With
// UPDATE_SERVER_KEEP_ALIVE=1 in the environment connections stay open between replies, as most
// servers keep them; otherwise each reply closes its connection.
#include "update/release_signing.h"
#include "update/signature.h"
#include "update/support/file_server.h"

#include <fstream>
#include <iterator>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: update_file_server SIZE [RATE] [OUT_FILE]\n";
        return 2;
    }
    const auto size = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
    testsupport::FileServerOptions options;
    if (argc >= 3)
        options.bytes_per_second = std::strtoll(argv[2], nullptr, 10);
    const char* keep_alive = std::getenv("UPDATE_SERVER_KEEP_ALIVE");
    options.keep_alive = keep_alive && std::string(keep_alive) == "1";
    std::string body = testsupport::pseudo_random_bytes(size);
    if (argc >= 4 && std::string(argv[3]) != "-") {
        std::FILE* out = std::fopen(argv[3], "wb");
        if (!out || std::fwrite(body.data(), 1, body.size(), out) != body.size())
            return 1;
        std::fclose(out);
    }
    if (argc >= 5) {
        std::ifstream key_file(argv[4], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(key_file)),
                               std::istreambuf_iterator<char>());
        const auto key = update::parse_secret_key(text);
        if (!key)
            return 1;
        const std::string statement =
            update::sign_statement(update::describe_bytes(body, "payload.zip", 1, "bench"), *key);
        if (statement.empty())
            return 1;
        options.statement = statement;
    }
    testsupport::FileServer server(std::move(body), options);
    if (!server.listening())
        return 1;
    std::cout << server.url("/pkg/payload.zip") << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
