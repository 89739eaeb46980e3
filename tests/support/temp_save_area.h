// A save area and a bundle of the test's own, in a fresh temporary folder:
// the game data file's folder (the bundle) and the data home whose save area
// (made) the file service writes to. The previous data home comes back and
// the folder goes when it ends, so tests running at once never share files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/os/file_paths.h"
#include "core/os/load_save.h"

class TempSaveArea {
public:
    TempSaveArea() {
        char pattern[] = "/tmp/zq_save_area_XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_bundle = m_root + "/bundle/";
        EXPECT_TRUE(ForceDirectories(m_bundle.c_str()));
        if (const char* xdg = std::getenv("XDG_DATA_HOME")) m_oldXdg = xdg;
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        LoadSave_SetGameName((m_bundle + "game.ios").c_str());
        LoadSave_SetWorkingDirectory(m_bundle.c_str());
        // Made, as a game's own folder is once its data file names it.
        EXPECT_TRUE(ForceDirectories(sysGetSavePrePend()));
    }
    ~TempSaveArea() {
        if (m_oldXdg.has_value())
            setenv("XDG_DATA_HOME", m_oldXdg->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        LoadSave_SetGameName(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        DestroyDir(m_root.c_str());
    }
    TempSaveArea(const TempSaveArea&) = delete;
    TempSaveArea& operator=(const TempSaveArea&) = delete;

    // Where the bundle's files are (with a trailing "/").
    const std::string& Bundle() const { return m_bundle; }
    // The full path of a save-area file.
    std::string SavePath(const std::string& name) const { return std::string(sysGetSavePrePend()) + name; }

    void PutBundleFile(const std::string& name, const std::string& bytes) const {
        Put(m_bundle + name, bytes);
    }
    void PutSaveFile(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(LoadSave::WriteFile(name.c_str(), bytes.data(), static_cast<int>(bytes.size()))) << name;
    }
    // A save-area file's bytes, or nullopt when it is missing.
    std::optional<std::string> SavedFile(const std::string& name) const {
        FILE* file = std::fopen(SavePath(name).c_str(), "rb");
        if (file == nullptr) return std::nullopt;
        std::string bytes;
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, got);
        std::fclose(file);
        return bytes;
    }

private:
    static void Put(const std::string& path, const std::string& bytes) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    std::string m_root;
    std::string m_bundle;
    std::optional<std::string> m_oldXdg;
};

// Makes `folder` the bundle and the working directory until the next test's
// reset, so that files a test wrote there are found by their full paths, as
// a game's own files are: no reader takes a path outside the bundle and the
// save area.
inline void UseAsBundle(const std::string& folder) {
    LoadSave_SetGameName((folder + "/game.ios").c_str());
    LoadSave_SetWorkingDirectory((folder + "/").c_str());
}
