// The release number is written once, in CMakeLists.txt; everything that
// shows or compares it takes it from the generated header.

#include "version/version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Version, NoSourceFileCarriesItsOwnCopyOfTheReleaseNumber)
{
    const fs::path root = VARNEL_SOURCE_DIR;
    const std::string number(version::kNumber);
    ASSERT_FALSE(number.empty());
    std::vector<std::string> copies;
    // Everything that becomes a program or a package; the tests state the
    // texts the programs must show and may spell them out.
    for (const char* folder : {"client", "update", "platform", "text", "simulator", "packaging",
                               "version", "scripts", "cmake"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file())
                continue;
            const std::string ext = entry.path().extension().string();
            if (ext == ".png" || ext == ".jpg" || ext == ".svg" || ext == ".ico")
                continue;
            if (read(entry.path()).find(number) != std::string::npos)
                copies.push_back(fs::relative(entry.path(), root).string());
        }
    }
    EXPECT_TRUE(copies.empty()) << "release number " << number
                                << " written in: " << ::testing::PrintToString(copies);
    EXPECT_NE(read(root / "CMakeLists.txt").find("VERSION " + number), std::string::npos);
}

TEST(Version, ShownTextsAndTheAppStreamReleaseFollowTheNumber)
{
    EXPECT_EQ(version::kText, "V" + std::string(version::kNumber));
    const std::string metainfo =
        read(fs::path(VARNEL_BUILD_DIR) / "packaging/invalid.varnel.Varnel.metainfo.xml");
    EXPECT_NE(metainfo.find("<release version=\"" + std::string(version::kText) + "\""),
              std::string::npos)
        << metainfo;
}

}  // namespace
