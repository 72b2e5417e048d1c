// SPDX-License-Identifier: GPL-3.0-or-later
// zelvano-cli prints the words of profile listings in the interface language the
// settings store holds.
#include "cli_runner.h"

#include "temp_dir.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/resources/string_tables.h"
#include "zelvano/storage/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zelvano::cli {
namespace {

using platform::RegistryStore;
using testing::RunTool;
using zelvano::testing::TempDir;

// A store of the test's own, and the locale variables under the test's control.
class CliLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("ZELVANO_REGISTRY", storePath_.c_str(), 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "C", 1);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i]) {
                ::setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }
    }

    // Saves the default state with `language` and one ignore text in the Standard profile,
    // then lists that profile with every section.
    std::string ListStandard(resources::LanguageId language) {
        storage::PersistentState state = storage::DefaultState();
        state.interfaceLanguage = language;
        state.profiles.profiles[0].ignoreText = {{u"Linux", core::kBothDirections}};
        auto opened = RegistryStore::Open(storePath_, RegistryStore::Mode::ReadWrite);
        storage::StorageEnvironment env;
        env.registry = opened.store.get();
        env.directory = dir_.Path();
        EXPECT_TRUE(storage::Save(env, state));
        const auto result = RunTool({"profiles", "show", "1", "--view", "all"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    static constexpr const char* kVariables[] = {"ZELVANO_REGISTRY", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    TempDir dir_;
    std::filesystem::path storePath_ = dir_ / "registry.db";
    std::vector<std::optional<std::string>> saved_;
};

struct Words {
    std::string translation, ignore, ignoreText, begin, end;
};

void ExpectWords(const std::string& listing, const Words& words) {
    EXPECT_TRUE(listing.starts_with("Standard:\n" + words.translation + "\nTranslit -> Cyrillic:\n")) << listing;
    EXPECT_NE(listing.find("\n" + words.ignore + ":\nTranslit\n" + words.begin + ":**\n" + words.end + ":**\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("\n" + words.ignoreText + ":\n"), std::string::npos) << listing;
}

const Words kEnglish{"Translation", "Ignore", "Ignore text", "Begin", "End"};
const Words kRussian{"Транслитерация", "Игнорирование", "Игнорируемый текст", "Начало", "Конец"};
const Words kTranslit{"Transliteraciya", "Ignorirovanie", "Ignoriruemy'y tekst", "Nachalo", "Konec"};

TEST_F(CliLanguage, ListingWordsFollowTheStoredInterfaceLanguage) {
    ExpectWords(ListStandard(resources::kLanguageRussian), kRussian);
    ExpectWords(ListStandard(resources::kLanguageTranslit), kTranslit);
    ExpectWords(ListStandard(resources::kLanguageEnglish), kEnglish);
}

TEST_F(CliLanguage, LanguagesWithoutTablesFallBackToTheLocale) {
    ::setenv("LANG", "ru_RU.UTF-8", 1);
    ExpectWords(ListStandard(resources::kLanguageBelarusian), kRussian);
    ExpectWords(ListStandard(resources::kLanguageEnglish), kEnglish); // a stored language wins over the locale
    ::setenv("LC_ALL", "be_BY.UTF-8", 1);
    ExpectWords(ListStandard(resources::kLanguageBelarusian), kEnglish);
}

} // namespace
} // namespace zelvano::cli
