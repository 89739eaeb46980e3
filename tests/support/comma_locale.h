// A comma-decimal numeric locale for the calling thread, for tests that
// check that parsing and printing ignore LC_NUMERIC. An installed locale
// ("de_DE.UTF-8", "fr_FR.UTF-8", ...) is used when there is one; otherwise
// one is generated once with localedef into a folder under the temporary
// folder and found through LOCPATH. Active() is false (with the reason in
// Why()) when neither works; tests then skip.
#pragma once

#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        static const char* const kNames[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE.utf8"};
        for (const char* name : kNames)
            if ((m_locale = newlocale(LC_NUMERIC_MASK, name, nullptr)) != nullptr) break;
        if (m_locale == nullptr) m_locale = Generated();
        if (m_locale == nullptr) return;
        m_previous = uselocale(m_locale);
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        if (std::string(text) != "1,5") m_why = "the locale does not use a decimal comma";
    }
    ~CommaDecimalLocale() {
        if (m_previous != nullptr) uselocale(m_previous);
        if (m_locale != nullptr) freelocale(m_locale);
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool Active() const { return m_locale != nullptr && m_why.empty(); }
    const std::string& Why() const { return m_why; }

private:
    locale_t Generated() {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path folder = fs::temp_directory_path(error) / "corvane_comma_locale";
        const fs::path locale = folder / "de_DE.UTF-8";
        if (!fs::exists(locale / "LC_NUMERIC", error)) {
            // Made aside and renamed into place, so that test programs running
            // at the same time never load a half-written locale.
            const fs::path aside = folder / ("making." + std::to_string(getpid()));
            fs::create_directories(folder, error);
            const std::string command =
                "localedef -i de_DE -f UTF-8 -c '" + aside.string() + "' >/dev/null 2>&1";
            const int status = std::system(command.c_str());
            (void)status; // judged by what it made
            if (fs::exists(aside / "LC_NUMERIC", error)) fs::rename(aside, locale, error);
            fs::remove_all(aside, error);
            if (!fs::exists(locale / "LC_NUMERIC", error)) {
                m_why = "no comma-decimal locale is installed and localedef could not make one";
                return nullptr;
            }
        }
        setenv("LOCPATH", folder.c_str(), 1);
        locale_t made = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
        unsetenv("LOCPATH");
        if (made == nullptr) m_why = "the generated comma-decimal locale could not be loaded";
        return made;
    }

    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
    std::string m_why;
};
