/*
 * Tests load_trust_anchor, which reports Absent when nothing is at the key path, including when
 * its folder is missing, Ready with the key when the file holds exactly one public key, and Broken
 * when something is there but gives no single key, such as an empty or oversized file, a secret
 * key, a folder or a dangling link.
 */
#include "update/signature.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using update::TrustAnchor;

class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto pair = update::generate_key_pair();
        ASSERT_TRUE(pair);
        m_keys = *pair;
    }

    testsupport::TempDir m_dir;
    update::KeyPair m_keys;
};

TEST_F(SignatureTest, KeyFileIsAbsentUsableOrBroken)
{
    // Drops the first line of public_key_text, leaving the key line; its first 44 characters are
    // the base64 of the 32 key bytes.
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
        // Clears the previous case's file so "no file" finds nothing.
        fs::remove(key_file);
        if (c.text) {
            ASSERT_TRUE(testsupport::write_file(key_file, *c.text));
        }
        const TrustAnchor anchor = update::load_trust_anchor(key_file);
        EXPECT_EQ(anchor.state, c.state);
        if (c.state == TrustAnchor::State::Ready) {
            // Ready must also carry the very key written.
            EXPECT_TRUE(anchor.key == m_keys.public_key);
        }
    }
}

TEST_F(SignatureTest, KeyPathThatIsThereButNoFileIsBroken)
{
    const fs::path folder = m_dir.path() / "folder" / "update-key.pub";
    fs::create_directories(folder);
    const fs::path dangling = m_dir.path() / "update-key.pub";
    // A link to a path that does not exist: something is there, but no file.
    fs::create_symlink(m_dir.path() / "gone", dangling);
    EXPECT_EQ(update::load_trust_anchor(folder).state, TrustAnchor::State::Broken);
    EXPECT_EQ(update::load_trust_anchor(dangling).state, TrustAnchor::State::Broken);
    // A missing parent folder still counts as absent.
    EXPECT_EQ(update::load_trust_anchor(m_dir.path() / "none" / "update-key.pub").state,
              TrustAnchor::State::Absent);
}

}  // namespace
