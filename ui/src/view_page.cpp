// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/view_page.h"

#include "zelvano/ui/font_record.h"
#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvano::ui {
namespace {

constexpr std::array<int, 3> kDescriptionIds = {ids::view_page::kTopFontDescription, ids::view_page::kBottomFontDescription,
                                                 ids::view_page::kDetailsFontDescription};
constexpr std::array<int, 3> kFontButtonIds = {ids::view_page::kTopFontButton, ids::view_page::kBottomFontButton,
                                               ids::view_page::kDetailsFontButton};

QGroupBox* Group(QWidget* parent, int id, std::initializer_list<QWidget*> children = {}) {
    auto* group = NewControl<QGroupBox>(parent, id);
    auto* layout = new QVBoxLayout(group);
    for (QWidget* child : children) {
        child->setParent(group);
        layout->addWidget(child);
    }
    return group;
}

QString ButtonText(const std::string& name) {
    return QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

storage::LogFontA& FontOf(OptionsWorkingCopy& working, int slot) {
    return slot == 0   ? working.settings.topFont
           : slot == 1 ? working.settings.bottomFont
                       : working.settings.detailsFont;
}

} // namespace

ViewPage::ViewPage(const storage::PersistentState& live, storage::SettingsChanges& changes, QWidget* parent)
    : OptionsPage(parent), live_(live), changes_(changes), language_(live.interfaceLanguage) {
    setObjectName(QStringLiteral("ViewPage"));

    QCheckBox* captionProfile = NewControl<QCheckBox>(this, ids::view_page::kCaptionProfile);
    QCheckBox* captionCount = NewControl<QCheckBox>(this, ids::view_page::kCaptionCount);
    QCheckBox* statusCount = NewControl<QCheckBox>(this, ids::view_page::kStatusCount);
    QCheckBox* trayIcon = NewControl<QCheckBox>(this, ids::view_page::kTrayIcon);
    QCheckBox* taskBar = NewControl<QCheckBox>(this, ids::view_page::kTaskBar);
    QCheckBox* wrap = NewControl<QCheckBox>(this, ids::view_page::kWrapWords);
    QCheckBox* scroll = NewControl<QCheckBox>(this, ids::view_page::kScrollText);

    auto* normal = new QRadioButton(this);
    SetControlId(normal, ids::view_page::kNormal);
    onTop_ = new QRadioButton(this);
    SetControlId(onTop_, ids::view_page::kOnTop);
    onBottom_ = new QRadioButton(this);
    SetControlId(onBottom_, ids::view_page::kOnBottom);
    stackingNote_ = NewControl<QLabel>(this, ids::view_page::kStackingNote);
    stackingNote_->setWordWrap(true);
    stackingNote_->hide();

    QGroupBox* fontsGroup = Group(this, ids::view_page::kFontsGroup);
    auto* fontsLayout = new QGridLayout;
    for (std::size_t i = 0; i < 3; ++i) {
        descriptions_[i] = new QLineEdit(fontsGroup);
        SetControlId(descriptions_[i], kDescriptionIds[i]);
        descriptions_[i]->setReadOnly(true);
        fontButtons_[i] = new QPushButton(fontsGroup);
        SetControlId(fontButtons_[i], kFontButtonIds[i]);
        fontButtons_[i]->setAutoDefault(false);
        fontsLayout->addWidget(descriptions_[i], static_cast<int>(i), 0);
        fontsLayout->addWidget(fontButtons_[i], static_cast<int>(i), 1);
        connect(fontButtons_[i], &QPushButton::clicked, this, [this, i] { ChooseFont(static_cast<FontSlot>(i)); });
    }
    fontsLayout->setColumnStretch(0, 1);
    static_cast<QVBoxLayout*>(fontsGroup->layout())->addLayout(fontsLayout);

    auto* left = new QVBoxLayout;
    left->addWidget(Group(this, ids::view_page::kCaptionGroup, {captionProfile, captionCount}));
    left->addWidget(Group(this, ids::view_page::kStatusBarGroup, {statusCount}));
    left->addWidget(Group(this, ids::view_page::kTrayIconGroup, {trayIcon}));
    left->addWidget(Group(this, ids::view_page::kTaskBarGroup, {taskBar}));
    left->addWidget(Group(this, ids::view_page::kControlsGroup, {wrap, scroll}));
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(Group(this, ids::view_page::kPlacementGroup, {normal, onTop_, onBottom_, stackingNote_}));
    right->addWidget(fontsGroup);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    bindings_.Check(
        captionProfile, [](auto& w) -> auto& { return w.settings.captionProfile; });
    bindings_.Check(
        captionCount, [](auto& w) -> auto& { return w.settings.captionSymbolCount; });
    bindings_.Check(
        statusCount, [](auto& w) -> auto& { return w.settings.statusSymbolCount; });
    bindings_.Check(
        trayIcon, [](auto& w) -> auto& { return w.settings.showTrayIcon; });
    bindings_.Check(
        taskBar, [](auto& w) -> auto& { return w.settings.showTaskBarButton; });
    bindings_.Check(
        wrap, [](auto& w) -> auto& { return w.settings.wrapWords; });
    bindings_.Check(
        scroll, [](auto& w) -> auto& { return w.settings.scrollText; });
    bindings_.IndexRadios(
        {normal, onTop_, onBottom_}, [](auto& w) -> auto& { return w.settings.placementMode; });

    SetStackingAvailable(WindowSystemHonoursStacking(QGuiApplication::platformName()));
}

bool ViewPage::WindowSystemHonoursStacking(const QString& platformName) {
    return !platformName.startsWith(QStringLiteral("wayland"));
}

void ViewPage::SetStackingAvailable(bool available) {
    onTop_->setEnabled(available);
    onBottom_->setEnabled(available);
    stackingNote_->setVisible(!available);
}

void ViewPage::Fill(const OptionsWorkingCopy& working) {
    bindings_.Fill(working);
    fonts_ = {working.settings.topFont, working.settings.bottomFont, working.settings.detailsFont};
    WriteDescriptions();
    LabelFontButtons();
}

void ViewPage::Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) {
    bindings_.Store(working);
    for (int i = 0; i < 3; ++i)
        FontOf(working, i) = fonts_[static_cast<std::size_t>(i)];
    if (working.settings.wrapWords != live_.settings.wrapWords ||
        working.settings.scrollText != live_.settings.scrollText) {
        changes.controlsChanged = true;
    }
}

void ViewPage::Relocalize(storage::LanguageId language) {
    language_ = language;
    LocalizeWindow(this, kViewPageId, language);
    OptionBindings::NameControlsAfterLabels(this);
    WriteDescriptions();
    LabelFontButtons();
}

void ViewPage::ActivationChanged(bool active) {
    // The current profile may have changed in the main window since the page was filled.
    if (active)
        LabelFontButtons();
}

void ViewPage::ChooseFont(FontSlot slot) {
    const auto index = static_cast<std::size_t>(slot);
    QFont initial = FontFromLogFont(fonts_[index], QApplication::font());
    // The chooser works in points; the record's pixels are at 96 per inch.
    if (initial.pixelSize() > 0)
        initial.setPointSizeF(initial.pixelSize() * 72.0 / kRecordPixelsPerInch);
    QWidget* owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : window();
    QFontDialog dialog(initial, owner);
    dialog.setObjectName(QStringLiteral("FontChooser"));
    dialog.setWindowTitle(fontButtons_[index]->text().remove(QLatin1Char('&')));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const storage::LogFontA chosen = LogFontFromFont(dialog.selectedFont(), fonts_[index]);
    if (chosen == fonts_[index])
        return;
    fonts_[index] = chosen;
    changes_.fontsChanged = true;
    WriteDescriptions();
}

void ViewPage::WriteDescriptions() {
    const resources::InterfaceStrings strings(language_);
    for (std::size_t i = 0; i < 3; ++i) {
        descriptions_[i]->setText(FontDescription(fonts_[i], strings));
        descriptions_[i]->setCursorPosition(0);
    }
}

void ViewPage::LabelFontButtons() {
    const core::Profile& profile = live_.profiles.profiles.at(live_.profiles.current);
    fontButtons_[0]->setText(ButtonText(profile.LangTop));
    fontButtons_[1]->setText(ButtonText(profile.LangBottom));
    // Each description is named after the font it describes.
    for (std::size_t i = 0; i < 3; ++i)
        descriptions_[i]->setAccessibleName(fontButtons_[i]->text().remove(QLatin1Char('&')));
}

} // namespace zelvano::ui
