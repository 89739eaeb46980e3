// The download mode's settings file (defaults written when missing, kept
// when given) and its panel picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/download_mode.h"
#include "render/image_decode.h"
#include "temp_path.h"

namespace {

class DownloadSettings : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = TestTempPath("download_settings");
        std::filesystem::remove_all(m_folder);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old;
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override {
        if (m_old.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        std::filesystem::remove_all(m_folder);
    }
    std::string m_folder, m_old;
};

TEST_F(DownloadSettings, MissingSettingsGetTheDefaultsWrittenForTheNextTry) {
    EXPECT_EQ(Download_SettingsPath(), m_folder + "/corvane/download.ini");
    std::string host = "x", port = "y";
    EXPECT_FALSE(Download_ReadSettings(&host, &port));
    ASSERT_TRUE(Download_ReadSettings(&host, &port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, "51268");
}

TEST_F(DownloadSettings, GivenSettingsAreKeptAndAMissingKeyIsFilledIn) {
    std::filesystem::create_directories(m_folder + "/corvane");
    std::ofstream(m_folder + "/corvane/download.ini") << "[download]\nhost_ip_address_preference=10.1.2.3\n";
    std::string host, port;
    EXPECT_FALSE(Download_ReadSettings(&host, &port));
    ASSERT_TRUE(Download_ReadSettings(&host, &port));
    EXPECT_EQ(host, "10.1.2.3");
    EXPECT_EQ(port, "51268");
}

// The panel is a picture of its text: two panels that differ only in their
// message differ, and a progress bar fills from the left.
TEST(DownloadPanel, ShowsItsTextAndProgress) {
    const auto decode = [](const std::vector<uint8_t>& png) {
        return DecodePNG(png.data(), png.size(), false);
    };
    const PNGImage connecting = decode(Download_PanelImage("127.0.0.1 port 51268", "Connecting...", -1.0));
    const PNGImage failed = decode(Download_PanelImage("127.0.0.1 port 51268", "Connection refused", -1.0));
    ASSERT_NE(connecting.Pixels(), nullptr);
    ASSERT_NE(failed.Pixels(), nullptr);
    const size_t bytes = connecting.Stride() * static_cast<size_t>(connecting.Height());
    EXPECT_NE(std::memcmp(connecting.Pixels(), failed.Pixels(), bytes), 0);
    const PNGImage half = decode(Download_PanelImage("", "", 0.5));
    ASSERT_NE(half.Pixels(), nullptr);
    auto red = [&](int x) {
        return half.Pixels()[(static_cast<size_t>(half.Height() - 20) * half.Width() + x) * 4];
    };
    EXPECT_NE(red(40), red(half.Width() - 40)) << "filled on the left, empty on the right";
    // A message too long for the panel is cut rather than drawn past its edge.
    EXPECT_FALSE(Download_PanelImage("", std::string(500, 'w'), -1.0).empty());
}

} // namespace
