// The development download mode's pieces: where the host and port are kept,
// and the panel the window shows while the game's assets are fetched (the
// engine states 0 to 4 themselves are in runner_app.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The settings file: "download.ini" in the "corvane" folder of the XDG
// config folder ($XDG_CONFIG_HOME when absolute, else ~/.config).
std::string Download_SettingsPath();

// Its section and keys.
inline constexpr const char* kDownloadSection = "download";
inline constexpr const char* kDownloadHostKey = "host_ip_address_preference";
inline constexpr const char* kDownloadPortKey = "host_port_preference";
inline constexpr const char* kDownloadDefaultHost = "127.0.0.1";
inline constexpr const char* kDownloadDefaultPort = "51268";

// Reads the host and port. When either is missing or empty, the defaults
// are stored in the file (made with its folder) and false is returned: the
// next try reads them.
bool Download_ReadSettings(std::string* host, std::string* port);

// The panel as PNG bytes: a label, a message (cut to what fits) and, for a
// fraction from 0 to 1, a progress bar. Empty when it cannot be made.
std::vector<uint8_t> Download_PanelImage(const std::string& label, const std::string& message,
                                         double progress);
