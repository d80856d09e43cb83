#include "update/signature.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "update/support/file_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using update::TrustAnchor;

std::string raw(const update::Signature& signature)
{
    return std::string(signature.begin(), signature.end());
}

class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto pair = update::generate_key_pair();
        ASSERT_TRUE(pair);
        m_keys = *pair;
        ASSERT_TRUE(testsupport::write_file(package(), testsupport::pseudo_random_bytes(300000)));
    }
    fs::path package() const { return m_dir.path() / "client.zip"; }

    testsupport::TempDir m_dir;
    update::KeyPair m_keys;
};

TEST_F(SignatureTest, SignatureIsRawBytesOrTheirBase64Text)
{
    const auto signature = update::sign_file(package(), m_keys.secret_key);
    ASSERT_TRUE(signature);
    const std::string text = update::signature_text(*signature);
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"raw", raw(*signature), true},
        {"base64 line", text, true},
        {"base64 with spaces and CR LF", "  " + text.substr(0, text.size() - 1) + "\r\n", true},
        {"raw, one byte short", raw(*signature).substr(1), false},
        {"base64, cut short", text.substr(0, 40), false},
        {"base64 of more bytes", update::public_key_text(m_keys.public_key), false},
        {"empty", "", false},
        {"an error page", "<html><body>404 Not Found</body></html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = update::parse_signature(c.bytes);
        ASSERT_EQ(parsed.has_value(), c.read);
        if (c.read) {
            EXPECT_TRUE(*parsed == *signature);
        }
    }
}

TEST_F(SignatureTest, OnlyTheWholeUnchangedFileSignedByTheKeyVerifies)
{
    const auto signature = update::sign_file(package(), m_keys.secret_key);
    ASSERT_TRUE(signature);
    const auto other = update::generate_key_pair();
    ASSERT_TRUE(other);
    const std::string bytes = testsupport::read_file(package());
    std::string flipped = bytes;
    flipped[123456] = static_cast<char>(flipped[123456] ^ 1);
    const struct {
        const char* name;
        std::optional<std::string> content;  // nothing: no file at all
        update::PublicKey key;
        bool good;
    } cases[] = {
        {"as signed", bytes, m_keys.public_key, true},
        {"one bit flipped", flipped, m_keys.public_key, false},
        {"one byte more", bytes + "x", m_keys.public_key, false},
        {"cut short", bytes.substr(0, bytes.size() - 1), m_keys.public_key, false},
        {"another key", bytes, other->public_key, false},
        {"no file", std::nullopt, m_keys.public_key, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir.path() / "checked.zip";
        fs::remove(file);
        if (c.content) {
            ASSERT_TRUE(testsupport::write_file(file, *c.content));
        }
        EXPECT_EQ(update::verify_file(file, *signature, c.key), c.good);
    }
    EXPECT_TRUE(*update::sign_bytes(bytes, m_keys.secret_key) == *signature);
}

TEST_F(SignatureTest, EmptyPackageSignsAndVerifies)
{
    ASSERT_TRUE(testsupport::write_file(package(), ""));
    const auto signature = update::sign_file(package(), m_keys.secret_key);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(update::verify_file(package(), *signature, m_keys.public_key));
}

TEST_F(SignatureTest, KeyFileIsAbsentUsableOrBroken)
{
    const std::string key_line =
        update::public_key_text(m_keys.public_key)
            .substr(update::public_key_text(m_keys.public_key).find('\n') + 1);
    const fs::path key_file = m_dir.path() / "update-key.pub";
    const struct {
        const char* name;
        std::optional<std::string> text;  // nothing: no file
        TrustAnchor::State state;
    } cases[] = {
        {"no file", std::nullopt, TrustAnchor::State::Absent},
        {"as written", update::public_key_text(m_keys.public_key), TrustAnchor::State::Ready},
        {"comments, blank lines, CR LF",
         "# ours\r\n\r\n  " + key_line.substr(0, 44) + "  \r\n# end\n", TrustAnchor::State::Ready},
        {"no line break", key_line.substr(0, 44), TrustAnchor::State::Ready},
        {"empty", "", TrustAnchor::State::Broken},
        {"comments only", "# nothing here\n", TrustAnchor::State::Broken},
        {"two keys", key_line + key_line, TrustAnchor::State::Broken},
        {"secret key instead", update::secret_key_text(m_keys.secret_key),
         TrustAnchor::State::Broken},
        {"not base64", "not a key at all\n", TrustAnchor::State::Broken},
        {"too large", std::string(5000, '#'), TrustAnchor::State::Broken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(key_file);
        if (c.text) {
            ASSERT_TRUE(testsupport::write_file(key_file, *c.text));
        }
        const TrustAnchor anchor = update::load_trust_anchor(key_file);
        EXPECT_EQ(anchor.state, c.state);
        if (c.state == TrustAnchor::State::Ready) {
            EXPECT_TRUE(anchor.key == m_keys.public_key);
        }
    }
}

TEST_F(SignatureTest, KeyPathThatIsThereButNoFileIsBroken)
{
    const fs::path folder = m_dir.path() / "folder" / "update-key.pub";
    fs::create_directories(folder);
    const fs::path dangling = m_dir.path() / "update-key.pub";
    fs::create_symlink(m_dir.path() / "gone", dangling);
    EXPECT_EQ(update::load_trust_anchor(folder).state, TrustAnchor::State::Broken);
    EXPECT_EQ(update::load_trust_anchor(dangling).state, TrustAnchor::State::Broken);
    EXPECT_EQ(update::load_trust_anchor(m_dir.path() / "none" / "update-key.pub").state,
              TrustAnchor::State::Absent);
}

}  // namespace
