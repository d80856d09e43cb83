// The release statement: written and read back, every malformed form refused,
// and its signature check agreeing with Wycheproof's Ed25519 vectors.
#include "update/release_signing.h"
#include "update/release_statement.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "update/support/file_server.h"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <sodium.h>

#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Replaces only the first occurrence of from, and returns text unchanged when from is absent;
// callers assert the result differs, so a case that matched nothing cannot pass.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Each test gets a fresh key pair and a package of pseudo-random bytes in its own temporary
// directory; the statement names the file "client 2.zip" though it is written as client.zip, since
// the name is passed apart from the path.
class ReleaseStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto keys = update::generate_key_pair();
        ASSERT_TRUE(keys);
        m_keys = *keys;
        // Three pieces, the last one short.
        m_bytes = testsupport::pseudo_random_bytes(2 * update::kPieceSize + 1000);
        ASSERT_TRUE(testsupport::write_file(package(), m_bytes));
        std::string error;
        // The error string receives the reason when describe_package returns nothing, so a failed
        // setup reports why.
        const auto statement =
            update::describe_package(package(), "client 2.zip", 7, "V3.0.7", error);
        ASSERT_TRUE(statement) << error;
        m_statement = *statement;
        m_text = update::statement_text(m_statement);
        // statement_text gives an empty string for a statement it will not write, so an empty text
        // here means the fixture itself was refused.
        ASSERT_FALSE(m_text.empty());
    }
    fs::path package() const { return m_dir.path() / "client.zip"; }
    // `text` signed as it is, so that only the parser can refuse it.
    std::string signed_file(const std::string& text) const
    {
        // Signing the raw bytes with libsodium bypasses sign_statement, which takes a
        // ReleaseStatement and so could never carry a malformed text; statement_file_text then
        // appends the signature line.
        update::Signature signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             m_keys.secret_key.data());
        return update::statement_file_text(text, signature);
    }

    testsupport::TempDir m_dir;
    update::KeyPair m_keys;
    std::string m_bytes;
    update::ReleaseStatement m_statement;
    std::string m_text;
};

TEST_F(ReleaseStatementTest, SignedStatementReadsBackAsWritten)
{
    // 8389608 is 2 × 4194304 + 1000, and 4194304 is the 4 MiB piece size; the first piece line
    // follows.
    EXPECT_TRUE(m_text.starts_with("varnel release statement 2\nfile client 2.zip\nsize 8389608\n"
                                   "release 7\nversion V3.0.7\npiece-size 4194304\npiece "));
    const std::string file = update::sign_statement(m_statement, m_keys.secret_key);
    const update::CheckedStatement checked = update::check_statement_file(file, m_keys.public_key);
    ASSERT_TRUE(checked.statement) << checked.error;
    EXPECT_EQ(checked.statement->file_name, "client 2.zip");
    EXPECT_EQ(checked.statement->size, 2 * update::kPieceSize + 1000);
    EXPECT_EQ(checked.statement->release, 7);
    EXPECT_EQ(checked.statement->version, "V3.0.7");
    // 8389608 bytes in 4 MiB pieces gives two whole pieces and a third of 1000 bytes.
    ASSERT_EQ(checked.statement->pieces.size(), 3u);
    const auto last =
        reinterpret_cast<const unsigned char*>(m_bytes.data()) + 2 * update::kPieceSize;
    // The last hash covers only its 1000 bytes, with no padding up to the piece size.
    EXPECT_EQ(checked.statement->pieces[2], update::hash_piece(last, 1000));
    // first_mismatch tests false when every piece matches the file.
    EXPECT_FALSE(update::first_mismatch(package(), *checked.statement));

    // Byte kPieceSize + 5 lies in the second piece, so index 1 is reported.
    m_bytes[update::kPieceSize + 5] ^= 1;
    ASSERT_TRUE(testsupport::write_file(package(), m_bytes));
    EXPECT_EQ(update::first_mismatch(package(), *checked.statement), 1);
    // One byte more than the stated size yields -1 rather than a piece index.
    ASSERT_TRUE(testsupport::write_file(package(), m_bytes + "x"));
    EXPECT_EQ(update::first_mismatch(package(), *checked.statement), -1);
}

// Pieces are SHA-256, so a publisher can check one with any sha256sum.
TEST(PieceHash, IsTheStandardSha256)
{
    // Lower-case hex, high nibble first, as sha256sum prints it.
    const auto hex = [](const update::PieceHash& hash) {
        std::string text;
        for (unsigned char byte : hash) {
            text += "0123456789abcdef"[byte >> 4];
            text += "0123456789abcdef"[byte & 15];
        }
        return text;
    };
    const std::string abc = "abc";
    // The standard SHA-256 digests of "abc" and of empty input; the second call also shows a null
    // pointer is accepted with length 0.
    EXPECT_EQ(hex(update::hash_piece(reinterpret_cast<const unsigned char*>(abc.data()), 3)),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(update::hash_piece(nullptr, 0)),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(ReleaseStatementTest, StatementSignedByAnotherKeyOrChangedAfterSigningIsRefused)
{
    const std::string file = update::sign_statement(m_statement, m_keys.secret_key);
    const auto other = update::generate_key_pair();
    ASSERT_TRUE(other);
    // A genuine signature by another key is refused.
    EXPECT_FALSE(update::check_statement_file(file, other->public_key).statement);
    // Raising release 7 to 8 keeps the text well formed, as the parse below confirms, so the
    // refusal that follows can only come from the signature no longer covering the bytes;
    // parse_statement_file does not check the signature.
    const std::string raised = replaced(file, "release 7\n", "release 8\n");
    ASSERT_NE(raised, file);
    EXPECT_TRUE(update::parse_statement_file(raised).statement);
    EXPECT_FALSE(update::check_statement_file(raised, m_keys.public_key).statement);
}

// A named change to the unsigned statement text, applied before the fixture signs it.
struct Malformed {
    const char* name;
    std::function<std::string(const std::string&)> change;  // of the signed text
};

TEST_F(ReleaseStatementTest, MalformedStatementsAreRefusedEvenWhenSigned)
{
    // A 256-byte name and a 65-byte version must both be refused for length.
    const std::string long_name(256, 'a');
    const std::string long_version(65, 'v');
    // The first piece line: "piece ", 64 hex digits and a line end make 71 bytes.
    const std::string piece_line = m_text.substr(m_text.find("piece "), 71);
    const Malformed cases[] = {
        {"header missing",
         [](const std::string& t) { return replaced(t, "varnel release statement 2\n", ""); }},
        {"header of the earlier form, whose pieces were BLAKE2b",
         [](const std::string& t) { return replaced(t, "statement 2\n", "statement 1\n"); }},
        {"header of a later form",
         [](const std::string& t) { return replaced(t, "statement 2\n", "statement 3\n"); }},
        {"file missing",
         [](const std::string& t) { return replaced(t, "file client 2.zip\n", ""); }},
        {"file doubled",
         [](const std::string& t) {
             // Each field may appear only once; the same holds for every doubled case below.
             return replaced(t, "file client 2.zip\n", "file client 2.zip\nfile client 2.zip\n");
         }},
        {"file too long",
         [&](const std::string& t) { return replaced(t, "client 2.zip", long_name); }},
        {"file empty",
         [](const std::string& t) { return replaced(t, "file client 2.zip", "file "); }},
        {"file with a slash",
         [](const std::string& t) { return replaced(t, "client 2.zip", "x/update-key.pub"); }},
        {"file with a backslash",
         [](const std::string& t) { return replaced(t, "client 2.zip", "x\\update-key.pub"); }},
        {"file is ..", [](const std::string& t) { return replaced(t, "client 2.zip", ".."); }},
        {"file with a control byte",
         [](const std::string& t) { return replaced(t, "client 2.zip", "client\t2.zip"); }},
        {"size missing", [](const std::string& t) { return replaced(t, "size 8389608\n", ""); }},
        {"size doubled",
         [](const std::string& t) {
             return replaced(t, "size 8389608\n", "size 8389608\nsize 8389608\n");
         }},
        {"size zero", [](const std::string& t) { return replaced(t, "size 8389608", "size 0"); }},
        {"size negative",
         [](const std::string& t) { return replaced(t, "size 8389608", "size -8389608"); }},
        {"size with a leading zero",
         [](const std::string& t) { return replaced(t, "size 8389608", "size 08389608"); }},
        {"size above 2 GiB",
         [](const std::string& t) { return replaced(t, "size 8389608", "size 2147483649"); }},
        {"size too long",
         [](const std::string& t) {
             // Twenty-two digits overflow 64 bits, and the statement must still be refused.
             return replaced(t, "size 8389608", "size 1000000000000000000000");
         }},
        {"size of another piece count",
         [](const std::string& t) { return replaced(t, "size 8389608", "size 8388608"); }},
        {"release missing", [](const std::string& t) { return replaced(t, "release 7\n", ""); }},
        {"release doubled",
         [](const std::string& t) { return replaced(t, "release 7\n", "release 7\nrelease 9\n"); }},
        {"release zero",
         [](const std::string& t) { return replaced(t, "release 7", "release 0"); }},
        {"release with a sign",
         [](const std::string& t) { return replaced(t, "release 7", "release +7"); }},
        {"release too long",
         [](const std::string& t) {
             // 10^18 still fits a signed 64-bit integer, so its refusal rests on a limit of the
             // parser's own.
             return replaced(t, "release 7", "release 1000000000000000000");
         }},
        {"version missing",
         [](const std::string& t) { return replaced(t, "version V3.0.7\n", ""); }},
        {"version doubled",
         [](const std::string& t) {
             return replaced(t, "version V3.0.7\n", "version V3.0.7\nversion V3.0.7\n");
         }},
        {"version too long",
         [&](const std::string& t) { return replaced(t, "V3.0.7", long_version); }},
        {"version with a space",
         [](const std::string& t) { return replaced(t, "V3.0.7", "V3 0.7"); }},
        {"piece-size missing",
         [](const std::string& t) { return replaced(t, "piece-size 4194304\n", ""); }},
        {"piece-size doubled",
         [](const std::string& t) {
             return replaced(t, "piece-size 4194304\n", "piece-size 4194304\npiece-size 4194304\n");
         }},
        {"piece-size other than 4 MiB",
         [](const std::string& t) {
             // Only 4194304, 4 MiB, is accepted as piece size; 1048576 is 1 MiB.
             return replaced(t, "piece-size 4194304", "piece-size 1048576");
         }},
        {"piece missing", [&](const std::string& t) { return replaced(t, piece_line, ""); }},
        {"piece doubled",
         [&](const std::string& t) { return replaced(t, piece_line, piece_line + piece_line); }},
        {"piece in capitals",
         [&](const std::string& t) {
             // Upper-case hex of the right length is refused: piece hashes must be lower case.
             return replaced(t, piece_line, "piece " + std::string(64, 'A') + "\n");
         }},
        {"piece too long",
         [&](const std::string& t) {
             // 66 hex digits, one byte more than a SHA-256 hash.
             return replaced(t, piece_line, "piece " + std::string(66, 'a') + "\n");
         }},
        {"fields out of order",
         [](const std::string& t) {
             // Moves release after version, leaving every field present once, so only the order is
             // wrong.
             return replaced(replaced(t, "release 7\n", ""), "version V3.0.7\n",
                             "version V3.0.7\nrelease 7\n");
         }},
        {"two spaces after a name",
         [](const std::string& t) { return replaced(t, "release 7", "release  7"); }},
        {"lines ending in CR LF",
         [](const std::string& t) { return replaced(t, "release 7\n", "release 7\r\n"); }},
        {"an unknown field",
         [](const std::string& t) {
             // An unknown field is refused rather than skipped.
             return replaced(t, "version V3.0.7\n", "version V3.0.7\nchannel beta\n");
         }},
    };
    // Each case is signed correctly with the fixture key, so the parser alone must refuse it, with
    // a non-empty error, and the full check must refuse it too.
    for (const Malformed& c : cases) {
        const std::string text = c.change(m_text);
        ASSERT_NE(text, m_text) << c.name;
        const std::string file = signed_file(text);
        const update::StatementFile parsed = update::parse_statement_file(file);
        EXPECT_FALSE(parsed.statement) << c.name;
        EXPECT_FALSE(parsed.error.empty()) << c.name;
        EXPECT_FALSE(update::check_statement_file(file, m_keys.public_key).statement) << c.name;
    }
}

TEST_F(ReleaseStatementTest, MalformedSignatureLinesAreRefused)
{
    const std::string good = signed_file(m_text);
    ASSERT_TRUE(update::check_statement_file(good, m_keys.public_key).statement);
    // good is m_text followed by the signature line, so the tail past m_text is that line.
    const std::string line = good.substr(m_text.size());
    // Drops the 10-byte "signature " prefix and the line end; 64 signature bytes make 88 base64
    // characters ending in "==".
    const std::string base64 = line.substr(10, line.size() - 11);
    // In the last case the base64 keeps its first 85 characters and ends in B, whose value 1 sets
    // one of the four bits after the final byte that a canonical encoding leaves zero.
    const std::string cases[] = {
        m_text,                                                  // missing
        good + line,                                             // doubled
        m_text + "signature " + base64.substr(4) + "\n",         // too short
        m_text + "signature " + base64 + "AAAA\n",               // too long
        m_text + "signature " + base64,                          // no line end
        m_text + "signature " + base64 + "\r\n",                 // CR LF
        m_text + "signature  " + base64 + "\n",                  // two spaces
        good + "\n",                                             // something after it
        good + std::string(update::kStatementFileMax, '#'),      // over the size cap
        m_text + "signature " + base64.substr(0, 85) + "B==\n",  // non-canonical last digit
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(update::parse_statement_file(cases[i]).statement) << "case " << i;
        EXPECT_FALSE(update::check_statement_file(cases[i], m_keys.public_key).statement)
            << "case " << i;
    }
}

TEST_F(ReleaseStatementTest, NamesAndNumbersThatCannotBeReadBackAreNotWritten)
{
    // statement_text refuses a name with a path in it and a release of 0, returning an empty
    // string rather than text the parser would refuse.
    update::ReleaseStatement statement = m_statement;
    statement.file_name = "../update-key.pub";
    EXPECT_EQ(update::statement_text(statement), "");
    statement = m_statement;
    statement.release = 0;
    EXPECT_EQ(update::statement_text(statement), "");
    std::string error;
    // describe_package also refuses release 0 with an error, and a package that does not exist.
    EXPECT_FALSE(update::describe_package(package(), "client.zip", 0, "V1", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(update::describe_package(m_dir.path() / "none.zip", "none.zip", 1, "V1", error));
}

// Decodes pairs of hex digits into bytes; the output is sized to half the input length.
std::string from_hex(std::string_view hex)
{
    std::string out(hex.size() / 2, '\0');
    sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(), hex.size(),
                   nullptr, nullptr, nullptr);
    return out;
}

// Every Wycheproof verdict is the statement check's verdict: the signature
// is checked in one call over the statement's bytes, as libsodium checks it.
TEST(StatementSignatureTest, AgreesWithEveryWycheproofVector)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // VECTORS_DIR is a string-literal macro, joined at compile time with the file name.
    ASSERT_EQ(parser.load(VECTORS_DIR "/ed25519_test.json").get(root), simdjson::SUCCESS);
    int checked = 0;
    for (simdjson::dom::element group : root["testGroups"].get_array()) {
        const std::string key_bytes = from_hex(std::string_view(group["publicKey"]["pk"]));
        // Ed25519 public keys are always 32 bytes; anything else would mean a broken vector file.
        ASSERT_EQ(key_bytes.size(), 32u);
        update::PublicKey key{};
        std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
        for (simdjson::dom::element test : group["tests"].get_array()) {
            const std::string message = from_hex(std::string_view(test["msg"]));
            const std::string signature_bytes = from_hex(std::string_view(test["sig"]));
            const bool valid = std::string_view(test["result"]) == "valid";
            // Anything but 64 bytes cannot even be written into a statement file.
            bool accepted = false;
            if (signature_bytes.size() == 64) {
                update::Signature signature{};
                std::copy(signature_bytes.begin(), signature_bytes.end(), signature.begin());
                accepted = update::signature_fits(message, signature, key);
            }
            EXPECT_EQ(accepted, valid) << "tcId " << int64_t(test["tcId"]);
            ++checked;
        }
    }
    // A fixed count makes a truncated or swapped vector file fail instead of passing on fewer
    // checks.
    EXPECT_EQ(checked, 151);
}

}  // namespace
