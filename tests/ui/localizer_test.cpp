// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/localizer.h"

#include "zelvano/resources/string_tables.h"
#include "zelvano/ui/toolkit_translation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zelvano::ui {
namespace {

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

QStringList Tabs(const QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

template <typename Widget> Widget* Make(QWidget* parent, int id, const QString& text = {}) {
    auto* widget = new Widget(parent);
    if constexpr (requires { widget->setText(text); })
        widget->setText(text);
    SetControlId(widget, id);
    return widget;
}

QAction* Command(QMenu* menu, int id, const QString& text = {}) {
    QAction* action = menu->addAction(text);
    SetCommandId(action, id);
    return action;
}

// A small main window laid out like the program's: controls in nested containers, a
// menu bar with inner popups, and a dialog of its own that must not be touched.
struct Window {
    QMainWindow window;
    QLabel* profileLabel;
    QPushButton* apply;
    QCheckBox* autoTranslit;
    QGroupBox* languageGroup;
    QRadioButton* russian;
    QComboBox* view;
    QListWidget* actions;
    QTabWidget* pages;
    QLineEdit* topFile;
    QLabel* unknown;
    QPlainTextEdit* about;
    QMenu* main;
    QMenu* edit;
    QMenu* ignore;
    QMenu* copy;
    QMenu* help;
    QAction* exit;
    QAction* insert;
    QAction* copyIgnore;
    QAction* copyTopToBottom;
    QAction* aboutItem;
    QAction* untracked;
    QDialog* ownDialog;
    QLabel* dialogLabel;

    Window() {
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        profileLabel = Make<QLabel>(central, 1005);
        apply = Make<QPushButton>(central, 1040);
        autoTranslit = Make<QCheckBox>(central, 1049);
        languageGroup = Make<QGroupBox>(central, 1043);
        russian = Make<QRadioButton>(languageGroup, 1045); // nested inside the group box
        view = Make<QComboBox>(central, 1008);
        actions = Make<QListWidget>(central, 1050);
        pages = Make<QTabWidget>(central, 1041);
        for (int i = 0; i < 4; ++i)
            pages->addTab(new QWidget, QStringLiteral("tab"));
        topFile = Make<QLineEdit>(pages->widget(0), 1093, QStringLiteral("TopText.txt")); // no string: keeps its text
        unknown = Make<QLabel>(central, 4242, QStringLiteral("mine"));
        about = Make<QPlainTextEdit>(central, 1015);
        for (QWidget* w : std::initializer_list<QWidget*>{profileLabel, apply, autoTranslit, languageGroup, view,
                                                          actions, pages, unknown, about}) {
            layout->addWidget(w);
        }

        main = window.menuBar()->addMenu(QStringLiteral("?"));
        exit = Command(main, 57665);
        edit = window.menuBar()->addMenu(QStringLiteral("?"));
        ignore = edit->addMenu(QStringLiteral("?"));
        insert = Command(ignore, 32781);
        copy = edit->addMenu(QStringLiteral("?"));
        copyIgnore = Command(copy, 32801);
        copyTopToBottom = Command(copy, 32783, QStringLiteral("Standard -> Cyrillic"));
        edit->addSeparator();
        for (int i = 0; i < 3; ++i)
            window.menuBar()->addMenu(QStringLiteral("?")); // Profile, Tools, Action
        help = window.menuBar()->addMenu(QStringLiteral("?"));
        aboutItem = Command(help, 57664);
        untracked = help->addAction(QStringLiteral("no id"));

        window.setWindowTitle(QStringLiteral("Zelvano - typed"));
        ownDialog = new QDialog(&window);
        dialogLabel = Make<QLabel>(ownDialog, 1005, QStringLiteral("dialog's own"));
    }
};

void ExpectEnglish(const Window& w) {
    EXPECT_EQ(w.profileLabel->text(), "Profile:");
    EXPECT_EQ(w.apply->text(), "&Apply");
    EXPECT_EQ(w.autoTranslit->text(), "Auto Transliteration");
    EXPECT_EQ(w.languageGroup->title(), "Language");
    EXPECT_EQ(w.russian->text(), "R&ussian");
    EXPECT_EQ(Items(w.view), QStringList({"Translation", "Ignore", "Ignore Text", "All"}));
    EXPECT_EQ(Items(w.actions), QStringList({" ", " ", "Auto Transliteration", "Show/Hide", "Copy Ignore"}));
    EXPECT_EQ(Tabs(w.pages), QStringList({"General", "View", "Hot Keys", "Profile"}));
    EXPECT_EQ(w.main->title(), "Main");
    EXPECT_EQ(w.edit->title(), "Edit");
    EXPECT_EQ(w.ignore->title(), "Ignore");
    EXPECT_EQ(w.copy->title(), "Copy");
    EXPECT_EQ(w.help->title(), "Help");
    EXPECT_EQ(w.exit->text(), "Exit\tAlt+F4");
    EXPECT_EQ(w.insert->text(), "Insert\tAlt+Shift+I");
    EXPECT_EQ(w.copyIgnore->text(), "Copy Ignore");
    EXPECT_EQ(w.aboutItem->text(), "About...\tF1");
}

void ExpectUntouched(const Window& w) {
    EXPECT_EQ(w.topFile->text(), "TopText.txt");
    EXPECT_EQ(w.unknown->text(), "mine");
    EXPECT_EQ(w.untracked->text(), "no id");
    EXPECT_EQ(w.dialogLabel->text(), "dialog's own") << "another window is localised on its own";
    EXPECT_EQ(w.pages->count(), 4);
    EXPECT_EQ(w.window.windowTitle(), "Zelvano - typed") << "the control set has no caption 100";
}

TEST(Localizer, SwitchingLanguagesRetextsTheWindowInPlace) {
    Window w;
    const resources::InterfaceStrings english(resources::kLanguageEnglish, resources::kLanguageEnglish);
    const resources::InterfaceStrings translit(resources::kLanguageTranslit, resources::kLanguageEnglish);
    const resources::InterfaceStrings russian(resources::kLanguageRussian, resources::kLanguageEnglish);

    LocalizeWindow(&w.window, 100, english);
    ExpectEnglish(w);
    ExpectUntouched(w);
    EXPECT_EQ(w.copyTopToBottom->text(), "") << "a command without a string gets an empty text";
    EXPECT_EQ(w.about->toPlainText().contains('\r'), false);
    EXPECT_TRUE(w.about->toPlainText().contains("\n\n"));

    LocalizeWindow(&w.window, 100, translit);
    EXPECT_EQ(w.apply->text(), "&Primenit'");
    EXPECT_EQ(w.russian->text(), "R&usskiy");
    EXPECT_EQ(Items(w.actions),
              QStringList({" ", " ", "Avto Transliteraciya", "Pokazat'/Skry't'", "Kopirovat' Ignorirovanie"}));
    EXPECT_EQ(Tabs(w.pages), QStringList({"Obsch'ie", "Vid", "Goryachie klavishi", "Profil'"}));
    EXPECT_EQ(w.main->title(), "Glavnaya");
    EXPECT_EQ(w.copy->title(), "Kopirovanie");
    EXPECT_EQ(w.help->title(), "Pomosch''");
    EXPECT_EQ(w.view->count(), 4);
    ExpectUntouched(w);

    LocalizeWindow(&w.window, 100, russian);
    EXPECT_EQ(w.apply->text(), QString::fromUtf8("&Применить"));
    EXPECT_EQ(Tabs(w.pages), QString::fromUtf8("Общие\nВид\nГорячие клавиши\nПрофиль").split('\n'));
    EXPECT_EQ(w.edit->title(), QString::fromUtf8("Правка"));
    EXPECT_EQ(w.ignore->title(), QString::fromUtf8("Игнорирование"));
    EXPECT_EQ(w.insert->text(), QString::fromUtf8("Вставить\tAlt+Shift+I"));
    ExpectUntouched(w);

    LocalizeWindow(&w.window, 100, english);
    ExpectEnglish(w);
    ExpectUntouched(w);
}

TEST(Localizer, LanguageIdOverloadUsesTheBuiltInTables) {
    Window w;
    LocalizeWindow(&w.window, 100, resources::kLanguageTranslit);
    EXPECT_EQ(w.apply->text(), "&Primenit'");
    LocalizeWindow(&w.window, 100, resources::kLanguageEnglish);
    EXPECT_EQ(w.apply->text(), "&Apply");
}

TEST(Localizer, PartsAreAppliedSeparately) {
    Window w;
    LocalizeWindow(&w.window, 100, resources::kLanguageEnglish, LocalizeParts::Children | LocalizeParts::OwnText);
    EXPECT_EQ(w.apply->text(), "&Apply");
    EXPECT_EQ(w.main->title(), "?");
    EXPECT_EQ(w.exit->text(), "");
    LocalizeWindow(&w.window, 100, resources::kLanguageTranslit, LocalizeParts::Menu);
    EXPECT_EQ(w.main->title(), "Glavnaya");
    EXPECT_EQ(w.apply->text(), "&Apply");
}

TEST(Localizer, CaptionComesFromTheControlSet) {
    QDialog options;
    options.setWindowTitle(QStringLiteral("untitled"));
    auto* ok = Make<QPushButton>(&options, 1);
    LocalizeWindow(&options, 204, resources::kLanguageRussian, LocalizeParts::OwnText);
    EXPECT_EQ(options.windowTitle(), QString::fromUtf8("Настройки"));
    EXPECT_EQ(ok->text(), "");
    LocalizeWindow(&options, 204, resources::kLanguageEnglish);
    EXPECT_EQ(options.windowTitle(), "Options");
    EXPECT_EQ(ok->text(), "OK");
    LocalizeWindow(&options, 4242, resources::kLanguageEnglish, LocalizeParts::OwnText);
    EXPECT_EQ(options.windowTitle(), "Options") << "a window id without a string keeps the caption";
}

TEST(Localizer, ListsStopAtAnEmptyPieceAndTabsAreNeverAdded) {
    resources::StringTable table;
    table.Set(resources::StringSet::Control, 10, u"a\nb\n\nc");
    table.Set(resources::StringSet::Control, 11, u"one\n\nthree");
    table.Set(resources::StringSet::Control, 12, u"x\ny\nz");
    table.Set(resources::StringSet::Control, 13, u"");
    const resources::InterfaceStrings strings({&table});

    QWidget window;
    auto* combo = Make<QComboBox>(&window, 10);
    combo->addItems({"old 1", "old 2", "old 3", "old 4", "old 5"});
    auto* list = Make<QListWidget>(&window, 10);
    auto* noString = Make<QComboBox>(&window, 99);
    noString->addItems({"stale"});
    auto* emptyString = Make<QListWidget>(&window, 13);
    emptyString->addItems({"stale"});
    auto* tabs = Make<QTabWidget>(&window, 11);
    for (int i = 0; i < 3; ++i)
        tabs->addTab(new QWidget, QStringLiteral("keep %1").arg(i));
    auto* fewTabs = Make<QTabWidget>(&window, 12);
    fewTabs->addTab(new QWidget, QStringLiteral("only"));
    auto* label = Make<QLabel>(&window, 13, QStringLiteral("before"));

    LocalizeWindow(&window, 1, strings);
    EXPECT_EQ(Items(combo), QStringList({"a", "b"}));
    EXPECT_EQ(Items(list), QStringList({"a", "b"}));
    EXPECT_EQ(noString->count(), 0) << "a list without a string is emptied";
    EXPECT_EQ(emptyString->count(), 0);
    EXPECT_EQ(Tabs(tabs), QStringList({"one", "keep 1", "keep 2"}));
    EXPECT_EQ(Tabs(fewTabs), QStringList({"x"}));
    EXPECT_EQ(label->text(), "") << "an empty string is a string";
    EXPECT_EQ(window.windowTitle(), "") << "id 1 has no string here";
}

TEST(Localizer, NestedWindowsAreLeftToTheirOwnLocalisation) {
    QWidget options;
    auto* apply = Make<QPushButton>(&options, 1040);
    auto* page = new QWidget(&options);
    SetWindowId(page, 205);
    auto* pageLabel = Make<QLabel>(page, 1043, QStringLiteral("page's"));
    const resources::InterfaceStrings english(resources::kLanguageEnglish, resources::kLanguageEnglish);

    LocalizeWindow(&options, 204, english);
    EXPECT_EQ(apply->text(), "&Apply");
    EXPECT_EQ(pageLabel->text(), "page's");
    EXPECT_EQ(WindowId(page), 205);
    LocalizeWindow(page, 205, english);
    EXPECT_EQ(pageLabel->text(), "Language");
}

TEST(Localizer, StandaloneMenuIsItsOwnOuterPopup) {
    QMenu tray;
    QAction* show = Command(&tray, 32821);
    QMenu* profile = tray.addMenu(QStringLiteral("?"));
    std::vector<QAction*> profileItems;
    for (int id = 32811; id <= 32820; ++id)
        profileItems.push_back(Command(profile, id, QStringLiteral("Standard")));
    QAction* exit = Command(&tray, 57665);

    LocalizeMenu(&tray, 221, resources::InterfaceStrings(resources::kLanguageRussian, resources::kLanguageEnglish));
    EXPECT_EQ(tray.title(), "1");
    EXPECT_EQ(profile->title(), QString::fromUtf8("Профиль"));
    EXPECT_EQ(show->text(), QString::fromUtf8("Показать окно"));
    EXPECT_EQ(exit->text(), QString::fromUtf8("Выход\tAlt+F4"));
    for (QAction* item : profileItems)
        EXPECT_EQ(item->text(), "") << "the owner fills profile items";
}

TEST(Localizer, MenuTextsAndTitlesAreCut) {
    resources::StringTable table;
    table.Set(resources::StringSet::Control, 500, std::u16string(200, u'm'));
    table.Set(resources::StringSet::Popup, 7, std::u16string(80, u't') + u"\nsecond");
    QMenu menu;
    QAction* item = Command(&menu, 500);
    QMenu* inner = menu.addMenu(QStringLiteral("?"));
    QMenu* third = inner->addMenu(QStringLiteral("untitled"));

    LocalizeMenu(&menu, 7, resources::InterfaceStrings({&table}));
    EXPECT_EQ(item->text(), QString(126, 'm'));
    EXPECT_EQ(menu.title(), QString(51, 't'));
    EXPECT_EQ(inner->title(), "second");
    EXPECT_EQ(third->title(), "untitled") << "a popup without a piece keeps its title";
}

TEST(Localizer, IdsAreReadBack) {
    QWidget widget;
    EXPECT_EQ(ControlId(&widget), std::nullopt);
    SetControlId(&widget, 1040);
    EXPECT_EQ(ControlId(&widget), 1040);
    QAction action;
    EXPECT_EQ(CommandId(&action), std::nullopt);
    SetCommandId(&action, 57665);
    EXPECT_EQ(CommandId(&action), 57665);
    EXPECT_EQ(ControlId(nullptr), std::nullopt);
}

// Qt's own buttons follow the interface language: Russian where Qt has it, English for
// English and for Translit, whose Latin letters Qt's Cyrillic would not match.
TEST(ToolkitTranslation, QtsOwnButtonsFollowTheInterfaceLanguage) {
    const auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    };
    {
        ToolkitTranslation translation;
        ASSERT_TRUE(translation.Apply(resources::kLanguageRussian)) << "qt6-translations-l10n is missing";
        EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
        EXPECT_TRUE(translation.Apply(resources::kLanguageRussian));
        EXPECT_FALSE(translation.Apply(resources::kLanguageTranslit));
        EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
        EXPECT_TRUE(translation.Apply(resources::kLanguageRussian));
        EXPECT_FALSE(translation.Apply(resources::kLanguageEnglish));
        EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
        EXPECT_TRUE(translation.Apply(resources::kLanguageRussian));
    }
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel")) << "removed with its owner";
}

} // namespace
} // namespace zelvano::ui
