// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/resources/listing_strings.h"
#include "zelvano/resources/product_info.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/resources/string_tables.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"
#include "zelvano/core/unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace zelvano::resources {
namespace {

const LanguageId kTableLanguages[] = {kLanguageEnglish, kLanguageRussian, kLanguageTranslit};

// English is the reference: every other language holds exactly its ids.
std::vector<StringTable::Key> ExpectedKeys() {
    return BuiltinStringTable(kLanguageEnglish)->Keys();
}

const std::u16string& Text(LanguageId language, StringSet set, std::uint16_t id) {
    const StringTable* table = BuiltinStringTable(language);
    EXPECT_NE(table, nullptr);
    const std::u16string* text = table->Find(set, id);
    EXPECT_NE(text, nullptr) << "language " << language << " id " << id;
    static const std::u16string missing = u"<missing>";
    return text != nullptr ? *text : missing;
}

TEST(StringTables, EveryLanguageHoldsExactlyTheIdsOfEnglish) {
    ASSERT_GT(ExpectedKeys().size(), 200u) << "the English table was not compiled in whole";
    for (const LanguageId language : kTableLanguages) {
        SCOPED_TRACE(language);
        const StringTable* table = BuiltinStringTable(language);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Keys(), ExpectedKeys());
        const InterfaceStrings strings(language, kLanguageEnglish);
        for (const auto& key : ExpectedKeys()) {
            const auto text = strings.LoadStringUtf16(key.set, key.id);
            ASSERT_TRUE(text.has_value()) << key.id;
            // The addresses are empty in a build that names none (checked below).
            const bool address = key.set == StringSet::Control && (key.id == 1011 || key.id == 1013);
            EXPECT_TRUE(!text->empty() || address) << key.id;
            EXPECT_EQ(*text, *table->Find(key.set, key.id)) << "a lookup must come from the language's own table";
        }
    }
}

// The ids the code asks for by name (the header made from resources/strings/ids.txt):
// English holds a string for each named message and each control that shows one, and no
// language holds one for a field, whose owner writes its text.
TEST(StringTables, EnglishHoldsEveryStringTheCodeNames) {
    const StringTable* english = BuiltinStringTable(kLanguageEnglish);
    ASSERT_NE(english, nullptr);
    ASSERT_GT(std::size(ids::kDeclaredMessages), 0u);
    for (const ids::DeclaredMessage& message : ids::kDeclaredMessages)
        EXPECT_NE(english->Find(StringSet::Message, message.id), nullptr) << message.name << " " << message.id;
    for (const ids::DeclaredControl& control : ids::kDeclaredControls) {
        const auto id = static_cast<std::uint16_t>(control.id);
        if (!control.field) {
            EXPECT_NE(english->Find(StringSet::Control, id), nullptr) << control.name << " " << control.id;
            continue;
        }
        for (const LanguageId language : kTableLanguages)
            EXPECT_EQ(BuiltinStringTable(language)->Find(StringSet::Control, id), nullptr) << control.name;
    }
}

TEST(StringTables, OnlyEnglishRussianAndTranslitHaveTables) {
    for (const LanguageId language :
         {kLanguageUserDefault, kLanguageNeutral, kLanguageBelarusian, LanguageId{0x0407}}) {
        EXPECT_EQ(BuiltinStringTable(language), nullptr) << language;
    }
}

TEST(StringTables, SetIdentifiersFollowTheLanguage) {
    EXPECT_EQ(StringSetIdentifier(kLanguageEnglish, StringSet::Message), 0x0409);
    EXPECT_EQ(StringSetIdentifier(kLanguageEnglish, StringSet::Control), 0xC409);
    EXPECT_EQ(StringSetIdentifier(kLanguageEnglish, StringSet::Popup), 0xC809);
    EXPECT_EQ(StringSetIdentifier(kLanguageRussian, StringSet::Control), 0xC419);
    EXPECT_EQ(StringSetIdentifier(kLanguageTranslit, StringSet::Control), 0xD419);
    EXPECT_EQ(StringSetIdentifier(kLanguageTranslit, StringSet::Popup), 0xD819);
    EXPECT_EQ(StringSetIdentifier(0x4419, StringSet::Popup), 0x0819) << "sums wrap at 0x10000";
}

struct TellingRow {
    StringSet set;
    std::uint16_t id;
    std::u16string english;
    std::u16string russian;
    std::u16string translit;
};

TEST(StringTables, TellingRowsInAllThreeLanguages) {
    const TellingRow rows[] = {
        {StringSet::Message, 100, u"Zelvano", u"Зелвано", u"Zelvano"},
        {StringSet::Control, 2, u"Cancel", u"Отмена", u"Otmena"},
        {StringSet::Control, 1040, u"Apply", u"Применить", u"Primenit'"},
        {StringSet::Control, 1041, u"General\nView\nHot Keys\nProfile", u"Общие\nВид\nГорячие клавиши\nПрофиль",
         u"Obsch'ie\nVid\nGoryachie klavishi\nProfil'"},
        {StringSet::Control, 1044, u"English", u"English", u"English"},
        {StringSet::Control, 1045, u"Russian", u"Русский", u"Russkiy"},
        {StringSet::Control, 1046, u"Belarusian", u"Белорусский", u"Belorusskiy"},
        {StringSet::Control, 1047, u"Translit", u"Translit", u"Translit"},
        {StringSet::Control, 1050, u" \n \nAuto Transliteration\nShow/Hide\nCopy Ignore",
         u" \n \nАвто Транслитерация\nПоказать/Скрыть\nКопировать Игнорирование",
         u" \n \nAvto Transliteraciya\nPokazat'/Skry't'\nKopirovat' Ignorirovanie"},
        {StringSet::Popup, 100, u"Main\nEdit\nIgnore\nCopy\nProfile\nTools\nAction\nHelp",
         u"Главная\nПравка\nИгнорирование\nКопирование\nПрофиль\nУтилиты\nДействие\nПомощь",
         u"Glavnaya\nPravka\nIgnorirovanie\nKopirovanie\nProfil'\nUtility'\nDeystvie\nPomosch''"},
        {StringSet::Message, 62000, u"Error", u"Ошибка", u"Oshibka"},
        {StringSet::Message, 62006, u"Done", u"Готово", u"Gotovo"},
        {StringSet::Message, 62017, u"Zelvano is already runs", u"Зелвано уже запущен", u"Zelvano uje zapusch'en"},
        {StringSet::Message, 32801, u"Copy Ignore\nCopy Ignore", u"Copy Ignore\nCopy Ignore",
         u"Copy Ignore\nCopy Ignore"},
        {StringSet::Control, 203, u"About", u"О Программе", u"O Programme"},
        {StringSet::Control, 1010, u"E-mail:", u"Эл.Почта:", u"E`l.Pochta:"},
        {StringSet::Control, 1012, u"Site:", u"Сайт:", u"Sayt:"},
        {StringSet::Popup, 221, u"1\nProfile", u"1\nПрофиль", u"1\nProfil'"},
        {StringSet::Message, 57345, u" ", u" ", u" "},
        {StringSet::Message, 62011,
         u"You have used other version of Zelvano.\nIn order to use this version the settings must be reset\nDo "
         u"you want to use this version ?",
         u"Вы пользовались другой версией Зелвано.\nЧтобы пользоваться этой версией, настройки нужно сбросить\n"
         u"Использовать эту версию?",
         u"Vy' pol'zovalis' drugoy versiey Zelvano.\nCHtoby' pol'zovat'sya e`toy versiey, nastroyki nujno "
         u"sbrosit'\nIspol'zovat' e`tu versiyu?"},
        {StringSet::Control, 32781, u"Insert\tAlt+Shift+I", u"Вставить\tAlt+Shift+I", u"Vstavit'\tAlt+Shift+I"},
    };
    // The words, whichever letter is the control's Alt+letter.
    const auto words = [](std::u16string text) {
        std::erase(text, u'&');
        return text;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(words(Text(kLanguageEnglish, row.set, row.id)), row.english);
        EXPECT_EQ(words(Text(kLanguageRussian, row.set, row.id)), row.russian);
        EXPECT_EQ(words(Text(kLanguageTranslit, row.set, row.id)), row.translit);
    }
    // Translit keeps the Russian text's Alt+letter before the letter's Latin form.
    EXPECT_EQ(Text(kLanguageRussian, StringSet::Control, 1040), u"&Применить");
    EXPECT_EQ(Text(kLanguageTranslit, StringSet::Control, 1040), u"&Primenit'");
    EXPECT_EQ(Text(kLanguageTranslit, StringSet::Control, 1068), u"Po&d vsemi");
}

TEST(StringTables, EveryTranslitStringIsTheStandardProfilesReadingOfRussian) {
    const core::Profile& standard = core::BuiltinProfile(0);
    const StringTable& russian = *BuiltinStringTable(kLanguageRussian);
    const StringTable& translit = *BuiltinStringTable(kLanguageTranslit);
    ASSERT_EQ(translit.Keys(), russian.Keys());
    for (const auto& key : russian.Keys()) {
        const std::u16string& text = *russian.Find(key.set, key.id);
        EXPECT_EQ(*translit.Find(key.set, key.id),
                  core::Convert(text, core::Direction::BottomToTop, standard, core::ConversionSwitches{}))
            << key.id;
        for (const char16_t c : *translit.Find(key.set, key.id)) {
            EXPECT_FALSE(c >= 0x0400 && c < 0x0500) << "Cyrillic left in Translit string " << key.id;
        }
    }
}

TEST(StringTables, AboutStringsNameTheProductAndItsAddresses) {
    const std::u16string email = core::Utf8ToUtf16(kContactEmail);
    const std::u16string site = core::Utf8ToUtf16(kSiteAddress);
    const std::u16string version = core::Utf8ToUtf16(kProductVersion);
    EXPECT_EQ(kProductName, "Zelvano");
    EXPECT_EQ(kProductVersion, "6.0.0");
    for (const LanguageId language : kTableLanguages) {
        SCOPED_TRACE(language);
        EXPECT_EQ(Text(language, StringSet::Control, 1011), email);
        EXPECT_EQ(Text(language, StringSet::Control, 1013), site);
        const std::u16string& heading = Text(language, StringSet::Control, 1014);
        EXPECT_NE(heading.find(version), std::u16string::npos);
        EXPECT_NE(heading.find(Text(language, StringSet::Message, 100)), std::u16string::npos);
        const std::u16string& about = Text(language, StringSet::Control, 1015);
        EXPECT_NE(about.find(u"\r\n"), std::u16string::npos) << "paragraphs are separated by CR LF";
        EXPECT_NE(about.find(u"Linux"), std::u16string::npos);
    }
    EXPECT_EQ(Text(kLanguageEnglish, StringSet::Control, 1014), u"Zelvano " + version);
    EXPECT_EQ(Text(kLanguageTranslit, StringSet::Control, 1014), u"Zelvano " + version);
}

TEST(StringTables, NoPlaceholderOrEscapeIsLeftInAnyText) {
    for (const LanguageId language : kTableLanguages) {
        const StringTable& table = *BuiltinStringTable(language);
        for (const auto& key : table.Keys()) {
            const std::u16string& text = *table.Find(key.set, key.id);
            EXPECT_EQ(text.find(u'{'), std::u16string::npos) << language << " " << key.id;
            EXPECT_EQ(text.find(u'\\'), std::u16string::npos) << language << " " << key.id;
        }
    }
}

TEST(StringLookup, LocaleNamesPickTheLanguage) {
    const std::pair<const char*, LanguageId> cases[] = {
        {"ru_RU.UTF-8", kLanguageRussian},
        {"ru", kLanguageRussian},
        {"RU_ru", kLanguageRussian},
        {"ru_UA@latin", kLanguageRussian},
        {"be_BY.UTF-8", kLanguageBelarusian},
        {"be", kLanguageBelarusian},
        {"en_GB.UTF-8", kLanguageEnglish},
        {"de_DE", kLanguageEnglish},
        {"C", kLanguageEnglish},
        {"POSIX", kLanguageEnglish},
        {"C.UTF-8", kLanguageEnglish},
        {"", kLanguageEnglish},
        {"rus", kLanguageEnglish},
        {"bel_BY", kLanguageEnglish},
    };
    for (const auto& [name, language] : cases)
        EXPECT_EQ(LanguageFromLocaleName(name), language) << name;
}

class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    static void Set(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {lcAll, lcMessages, lang};
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (values[i] != nullptr) {
                setenv(kNames[i], values[i], 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, FirstNonEmptyOfLcAllLcMessagesLang) {
    Set("ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(UserDefaultLanguage(), kLanguageRussian);
    Set("", "ru_RU.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(UserDefaultLanguage(), kLanguageRussian);
    Set(nullptr, nullptr, "ru_RU.UTF-8");
    EXPECT_EQ(UserDefaultLanguage(), kLanguageRussian);
    Set(nullptr, "en_US.UTF-8", "ru_RU.UTF-8");
    EXPECT_EQ(UserDefaultLanguage(), kLanguageEnglish);
    Set(nullptr, nullptr, "be_BY.UTF-8");
    EXPECT_EQ(UserDefaultLanguage(), kLanguageBelarusian);
    Set(nullptr, nullptr, nullptr);
    EXPECT_EQ(UserDefaultLanguage(), kLanguageEnglish);
}

TEST_F(LocaleEnvironment, LanguageZeroFollowsTheLocale) {
    Set(nullptr, nullptr, "ru_RU.UTF-8");
    EXPECT_EQ(LoadString(kLanguageUserDefault, StringSet::Message, 62000), "Ошибка");
    EXPECT_EQ(LoadString(kLanguageNeutral, StringSet::Message, 62000), "Ошибка");
    EXPECT_EQ(LoadString(kLanguageBelarusian, StringSet::Message, 62000), "Ошибка")
        << "Belarusian has no tables and falls back to the user's default";
    EXPECT_EQ(LoadString(kLanguageEnglish, StringSet::Message, 62000), "Error");
    Set(nullptr, nullptr, "be_BY.UTF-8");
    EXPECT_EQ(LoadString(kLanguageUserDefault, StringSet::Message, 62000), "Error");
    EXPECT_EQ(LoadString(kLanguageBelarusian, StringSet::Control, 2), "Cancel");
    Set("C", nullptr, "ru_RU.UTF-8");
    EXPECT_EQ(LoadString(kLanguageUserDefault, StringSet::Message, 100), "Zelvano");
    EXPECT_EQ(LoadString(kLanguageTranslit, StringSet::Control, 1040), "&Primenit'");
}

TEST(StringLookup, ResolvesTheLanguageAndFallsBack) {
    EXPECT_EQ(InterfaceStrings(kLanguageUserDefault, kLanguageRussian).Language(), kLanguageRussian);
    EXPECT_EQ(InterfaceStrings(kLanguageNeutral, kLanguageRussian).Language(), kLanguageRussian);
    EXPECT_EQ(InterfaceStrings(kLanguageTranslit, kLanguageRussian).Language(), kLanguageTranslit);
    EXPECT_EQ(InterfaceStrings(kLanguageUserDefault, kLanguageUserDefault).Language(), kLanguageEnglish);

    const InterfaceStrings belarusianOnRussian(kLanguageBelarusian, kLanguageRussian);
    EXPECT_EQ(belarusianOnRussian.LoadString(StringSet::Control, 2), "Отмена");
    const InterfaceStrings belarusianOnBelarusian(kLanguageBelarusian, kLanguageBelarusian);
    EXPECT_EQ(belarusianOnBelarusian.LoadString(StringSet::Control, 2), "Cancel");
    const InterfaceStrings unknown(0x0407, kLanguageEnglish);
    EXPECT_EQ(unknown.LoadString(StringSet::Popup, 221), "1\nProfile");

    // Menu items filled by the shell have no string in any language.
    for (const std::uint16_t id :
         {std::uint16_t{32783}, std::uint16_t{32784}, std::uint16_t{32811}, std::uint16_t{32820}}) {
        EXPECT_EQ(InterfaceStrings(kLanguageRussian, kLanguageRussian).LoadString(StringSet::Control, id),
                  std::nullopt);
    }
    EXPECT_EQ(InterfaceStrings(kLanguageEnglish, kLanguageEnglish).LoadStringUtf16(StringSet::Popup, 1), std::nullopt);
    EXPECT_EQ(InterfaceStrings(kLanguageEnglish, kLanguageEnglish).LoadString(StringSet::Message, 1008), std::nullopt)
        << "sets are separate";
}

TEST(StringLookup, OwnTablesAreSearchedInOrder) {
    StringTable first;
    first.Set(StringSet::Control, 10, u"first");
    first.Set(StringSet::Control, 11, u"");
    StringTable second;
    second.Set(StringSet::Control, 10, u"second");
    second.Set(StringSet::Control, 12, u"only second");
    const InterfaceStrings strings({&first, nullptr, &second});
    EXPECT_EQ(strings.LoadString(StringSet::Control, 10), "first");
    EXPECT_EQ(strings.LoadString(StringSet::Control, 11), "") << "an empty string exists";
    EXPECT_EQ(strings.LoadString(StringSet::Control, 12), "only second");
    EXPECT_EQ(strings.LoadString(StringSet::Control, 13), std::nullopt);
    EXPECT_EQ(strings.LoadString(StringSet::Message, 10), std::nullopt);
    EXPECT_EQ(first.Count(StringSet::Control), 2u);
    EXPECT_EQ(first.Count(StringSet::Message), 0u);
}

TEST(StringLookup, Utf8AndUtf16FormsAgree) {
    for (const LanguageId language : kTableLanguages) {
        const InterfaceStrings strings(language, kLanguageEnglish);
        for (const auto& key : ExpectedKeys()) {
            EXPECT_EQ(strings.LoadString(key.set, key.id),
                      core::Utf16ToUtf8(*strings.LoadStringUtf16(key.set, key.id)));
        }
    }
    EXPECT_EQ(LoadString(kLanguageRussian, StringSet::Message, 62000),
              "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
    EXPECT_EQ(LoadStringUtf16(kLanguageRussian, StringSet::Message, 62000), u"Ошибка");
}

TEST(StringLookup, CommandPromptsAndTooltips) {
    const InterfaceStrings english(kLanguageEnglish, kLanguageEnglish);
    EXPECT_EQ(CommandPrompt(english, 32781), u"Insert ignore symbols");
    EXPECT_EQ(CommandTooltip(english, 32781), u"Insert ignore");
    EXPECT_EQ(CommandPrompt(english, 32788), u"Enable Tranliteration");
    EXPECT_EQ(CommandPrompt(english, 61184), u"Change the window size");
    EXPECT_EQ(CommandTooltip(english, 61184), u"") << "a prompt without a tooltip";
    EXPECT_EQ(CommandPrompt(english, 32811), std::nullopt) << "profile items have no prompt of their own";
    const InterfaceStrings russian(kLanguageRussian, kLanguageEnglish);
    EXPECT_EQ(CommandPrompt(russian, 57665), u"Выйти из программы");
    EXPECT_EQ(CommandTooltip(russian, 57665), u"Выход");

    StringTable table;
    table.Set(StringSet::Message, 1, u"");
    table.Set(StringSet::Message, 2, u"\ntip\nmore");
    const InterfaceStrings own({&table});
    EXPECT_EQ(CommandPrompt(own, 1), u"");
    EXPECT_EQ(CommandTooltip(own, 1), u"");
    EXPECT_EQ(CommandPrompt(own, 2), u"");
    EXPECT_EQ(CommandTooltip(own, 2), u"tip\nmore");
}

TEST(ListingWords, FollowTheInterfaceLanguage) {
    const core::ListingStrings english = ListingStringsFor(kLanguageEnglish);
    EXPECT_EQ(english.translation, u"Translation");
    EXPECT_EQ(english.ignore, u"Ignore");
    EXPECT_EQ(english.ignoreText, u"Ignore text");
    EXPECT_EQ(english.begin, u"Begin");
    EXPECT_EQ(english.end, u"End");

    const core::ListingStrings russian = ListingStringsFor(kLanguageRussian);
    EXPECT_EQ(russian.translation, u"Транслитерация");
    EXPECT_EQ(russian.ignore, u"Игнорирование");
    EXPECT_EQ(russian.ignoreText, u"Игнорируемый текст");
    EXPECT_EQ(russian.begin, u"Начало");
    EXPECT_EQ(russian.end, u"Конец");
    EXPECT_EQ(russian.after, u"после");
    EXPECT_EQ(russian.notAfter, u"не после");

    const core::ListingStrings translit = ListingStringsFor(kLanguageTranslit);
    EXPECT_EQ(translit.translation, u"Transliteraciya");
    EXPECT_EQ(translit.begin, u"Nachalo");
    EXPECT_EQ(translit.end, u"Konec");

    StringTable partial;
    partial.Set(StringSet::Message, 62015, u"Anfang");
    const core::ListingStrings mixed = ListingStringsFor(InterfaceStrings({&partial}));
    EXPECT_EQ(mixed.begin, u"Anfang");
    EXPECT_EQ(mixed.end, u"End") << "a missing word keeps its English default";
}

} // namespace
} // namespace zelvano::resources
