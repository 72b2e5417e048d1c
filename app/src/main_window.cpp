// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "about_box.h"
#include "application_icon.h"
#include "command_ids.h"
#include "interface_text.h"
#include "pane_edit.h"
#include "profile_details_window.h"
#include "tray_icon.h"
#include "window_geometry.h"
#include "window_placement.h"
#include "x11_window_state.h"
#include "zelvano/files/undo_journal.h"
#include "zelvano/storage/pane_texts.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/profile_editor_page.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zelvano::app {
namespace {

using namespace ids;

constexpr std::uint16_t ProfileCommand(std::size_t slot) {
    return static_cast<std::uint16_t>(kFirstProfile + slot);
}

bool IsProfileCommand(std::uint16_t id) {
    return id >= kFirstProfile && id < kFirstProfile + kProfileSlotCount;
}

} // namespace

MainWindow::MainWindow(storage::PersistentState& state, QWidget* parent, platform::RegistryStore* registry)
    : QMainWindow(parent), state_(state), context_(state) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(ApplicationIcon());
    // Before any window is built: Qt's own texts are taken when a widget is made.
    toolkitTranslation_.Apply(state_.interfaceLanguage);

    CreateActions();
    CreateStatusBar();
    CreatePanes();
    document_ = std::make_unique<PaneDocument>(*top_, *bottom_, state_.profiles, context_, *this);
    connect(top_, &QPlainTextEdit::textChanged, this, [this] { document_->OnPaneEdited(PaneSide::Top); });
    connect(bottom_, &QPlainTextEdit::textChanged, this, [this] { document_->OnPaneEdited(PaneSide::Bottom); });

    // The texts kept from the last run go into the panes as they were stored.
    document_->PutTextsUnconverted(storage::paneTextFromBuffer(state_.texts[0]),
                                   storage::paneTextFromBuffer(state_.texts[1]));
    state_.texts[0].clear();
    state_.texts[1].clear();

    about_ = new AboutBox(state_, this);
    details_ = new ProfileDetailsWindow(state_, this);
    options_ = new ui::OptionsDialog(state_, this);
    options_->setProfilePage(new ui::ProfileEditorPage(state_.interfaceLanguage));
    // Beside the main window, so that what Apply changes there can be seen.
    new BesideOwnerPlacement(*options_, *this);
    connect(options_, &ui::OptionsDialog::settingsApplied, this, [this] {
        ApplySettings();
        // Applying can raise the main window (placement, tray): the focus goes back.
        if (options_->isVisible())
            options_->activateWindow();
    });
    undoJournal_ = std::make_unique<files::UndoJournal>(files::UndoJournal::DefaultFolder());
    translateFiles_ = new ui::TranslateFilesDialog(state_, registry, undoJournal_.get(), this);
    CreateMenus();
    tray_ = new TrayIcon(*trayMenu_, *TrayAction(kShowWindow), *TrayAction(kHideWindow), this);
    connect(tray_, &TrayIcon::activated, this, [this] { RunCommand(isVisible() ? kHideWindow : kShowWindow); });
    StartHotKeys();

    Localize();

    // The first size is the template's (185 x 190 dialog units, the menu bar outside them),
    // wide enough for the whole menu bar in the interface language. The minimum is left to
    // the layout: both panes keep a line or two, and the status bar keeps its texts whole.
    const QSize templateSize = DialogUnitsToPixels(QSize(185, 190), font());
    resize(templateSize.grownBy(QMargins(0, menuBar()->sizeHint().height(), 0, 0))
               .expandedTo(QSize(menuBar()->sizeHint().width() + 8, 0)));

    ApplySettings();
    UpdateCommandStates();
    // The marker commands have accelerators, so their state must follow the focus at once,
    // not only when a menu opens.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        const bool paneFocused = FocusedPane() != nullptr;
        actions_.at(kInsertIgnore)->setEnabled(paneFocused);
        actions_.at(kRemoveIgnore)->setEnabled(paneFocused);
    });
}

MainWindow::~MainWindow() {
    // The accessibility thread's answers reach this window and its clipboard path: it is
    // stopped and joined before anything of the window goes.
    foreignText_.reset();
    // Destroying a focused pane changes the application's focus, and the focus handler
    // would then reach actions already destroyed (a crash before the state is saved): it
    // goes first, before the panes give up the focus while the base class deletes them.
    disconnect(qApp, nullptr, this, nullptr);
    StopHotKeys();
    // The dialog's run may still use the undo journal: end it first.
    delete translateFiles_;
}

void MainWindow::CreateActions() {
    const std::uint16_t commands[] = {kExit,
                                      kUndo,
                                      kRedo,
                                      kCut,
                                      kCopy,
                                      kPaste,
                                      kDelete,
                                      kDeleteAll,
                                      kSelectAll,
                                      kInsertIgnore,
                                      kRemoveIgnore,
                                      kCopyTopToBottom,
                                      kCopyBottomToTop,
                                      kProfileDetails,
                                      kTranslateFiles,
                                      kOptions,
                                      kTransliteration,
                                      kIgnore,
                                      kIgnoreText,
                                      kCopyIgnore,
                                      kShowWindow,
                                      kHideWindow,
                                      kAbout};
    for (const std::uint16_t id : commands)
        actions_[id] = new QAction(this);
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot)
        actions_[ProfileCommand(slot)] = new QAction(this);

    const std::pair<std::uint16_t, QKeySequence> keys[] = {
        {kExit, QKeySequence(Qt::ALT | Qt::Key_F4)},
        {kAbout, QKeySequence(Qt::Key_F1)},
        {kOptions, QKeySequence(Qt::Key_F2)},
        {kProfileDetails, QKeySequence(Qt::Key_F3)},
        {kTranslateFiles, QKeySequence(Qt::Key_F4)},
        {kInsertIgnore, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_I)},
        {kRemoveIgnore, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_R)},
    };
    for (const auto& [id, key] : keys)
        actions_[id]->setShortcut(key);
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        const int digit = static_cast<int>((slot + 1) % 10);
        actions_[ProfileCommand(slot)]->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + digit)));
    }

    // The switches are on/off items. The window items get a mark only while their window
    // is shown (see ShowWindowState), so a closed window's item carries no empty box.
    for (const std::uint16_t id : {kTransliteration, kIgnore, kIgnoreText, kCopyIgnore})
        actions_[id]->setCheckable(true);
    // One profile is current: the ten items form a group with a radio mark.
    auto* profiles = new QActionGroup(this);
    profiles->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        actions_[ProfileCommand(slot)]->setCheckable(true);
        profiles->addAction(actions_[ProfileCommand(slot)]);
    }

    for (auto& [id, action] : actions_) {
        ui::SetCommandId(action, id);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // accelerators work wherever the focus is inside the window
        connect(action, &QAction::triggered, this, [this, command = id] { RunCommand(command); });
    }
}

void MainWindow::AddCommands(QMenu& menu, std::initializer_list<std::uint16_t> commands) {
    for (const std::uint16_t id : commands) {
        if (id == 0) {
            menu.addSeparator();
        } else {
            menu.addAction(actions_.at(id));
        }
    }
}

void MainWindow::AddProfileCommands(QMenu& menu) {
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot)
        menu.addAction(actions_.at(ProfileCommand(slot)));
}

QAction* MainWindow::TrayItem(std::uint16_t command) {
    QAction& source = *actions_.at(command);
    auto* item = new QAction(this);
    const auto follow = [item, &source] {
        item->setText(source.text().section(QLatin1Char('\t'), 0, 0));
        item->setShortcut(source.shortcut());
        item->setStatusTip(source.statusTip());
        item->setEnabled(source.isEnabled());
        item->setCheckable(source.isCheckable());
        item->setChecked(source.isChecked());
    };
    follow();
    connect(&source, &QAction::changed, item, follow);
    // The item's own shortcut only labels it; the window's action answers the key.
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, [this, command] { RunCommand(command); });
    trayItems_[command] = item;
    return item;
}

QAction* MainWindow::TrayAction(std::uint16_t command) const {
    const auto it = trayItems_.find(command);
    return it == trayItems_.end() ? nullptr : it->second;
}

QMenu* MainWindow::AddPopup(QMenu& parent) {
    return parent.addMenu(QString());
}

void MainWindow::CreateMenus() {
    // Menu 100, the menu bar; the localiser titles its popups depth first.
    QMenuBar* bar = menuBar();
    auto topPopup = [bar] { return bar->addMenu(QString()); };
    QMenu* main = topPopup();
    AddCommands(*main, {kExit});
    QMenu* edit = topPopup();
    AddCommands(*edit, {kUndo, kRedo, 0, kCut, kCopy, kPaste, kDelete, kDeleteAll, 0, kSelectAll, 0});
    AddCommands(*AddPopup(*edit), {kInsertIgnore, kRemoveIgnore});
    AddCommands(*AddPopup(*edit), {kCopyTopToBottom, kCopyBottomToTop});
    AddProfileCommands(*topPopup());
    QMenu* tools = topPopup();
    AddCommands(*tools, {kProfileDetails, kTranslateFiles, 0, kOptions, 0});
    AddCommands(*AddPopup(*tools), {kTransliteration, kIgnore, kIgnoreText, 0, kCopyIgnore});
    AddCommands(*topPopup(), {kAbout});

    // Menu 220, the status-bar menu.
    statusMenu_ = new QMenu(this);
    AddProfileCommands(*statusMenu_);

    // Menu 221, the tray menu; its outer popup (title "1") is never shown by title.
    // Its items mirror the shared commands with the key left out of the label: a
    // StatusNotifierItem host gets the key as a property of its own, and would show the
    // text after the tab as part of the label. A plain menu still shows the key.
    trayMenu_ = new QMenu(this);
    auto addTrayItems = [this](QMenu& menu, std::initializer_list<std::uint16_t> commands) {
        for (const std::uint16_t id : commands) {
            if (id == 0) {
                menu.addSeparator();
            } else {
                menu.addAction(TrayItem(id));
            }
        }
    };
    addTrayItems(*trayMenu_, {kAbout, 0, kProfileDetails, kTranslateFiles, 0, kOptions, 0});
    QMenu* trayProfiles = AddPopup(*trayMenu_);
    auto* trayProfileGroup = new QActionGroup(trayProfiles);
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot)
        trayProfiles->addAction(trayProfileGroup->addAction(TrayItem(ProfileCommand(slot))));
    addTrayItems(*trayMenu_, {0, kShowWindow, kHideWindow, 0, kExit});

    // Menu 222, the pane menu.
    paneMenu_ = new QMenu(this);
    AddCommands(*paneMenu_, {kUndo, kRedo, 0, kCut, kCopy, kPaste, kDelete, kDeleteAll, 0, kSelectAll, 0});
    AddCommands(*AddPopup(*paneMenu_), {kInsertIgnore, kRemoveIgnore});
    AddCommands(*AddPopup(*paneMenu_), {kCopyTopToBottom, kCopyBottomToTop});
    paneMenu_->addSeparator();
    AddProfileCommands(*AddPopup(*paneMenu_));

    // Every menu shows the command states of the moment it opens.
    const auto menus = findChildren<QMenu*>();
    for (QMenu* menu : menus)
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    ui::SetControlId(bar, kStatusBar);
    bar->setSizeGripEnabled(true);
    // A status bar's width is ignored by default; here its panes' widths bound the window's.
    bar->setSizePolicy(QSizePolicy::Preferred, bar->sizePolicy().verticalPolicy());
    auto addPane = [this, bar](std::uint16_t id, int stretch) {
        auto* label = new QLabel(bar);
        ui::SetControlId(label, id);
        bar->addWidget(label, stretch);
        statusPanes_[id] = label;
        return label;
    };
    addPane(kStatusTop, 0);
    addPane(kStatusBottom, 0);
    addPane(kStatusIdleText, 1);
    addPane(kStatusProfile, 0);
    bar->installEventFilter(this);
}

void MainWindow::CreatePanes() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(3, 0, 3, 0);
    layout->setSpacing(4);
    auto* separator = new QFrame(central);
    ui::SetControlId(separator, kSeparator);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    auto makeGroup = [this, central, layout](std::uint16_t groupId, std::uint16_t paneId, PaneEdit*& pane) {
        auto* group = new QGroupBox(central);
        ui::SetControlId(group, groupId);
        auto* inner = new QVBoxLayout(group);
        inner->setContentsMargins(5, 5, 5, 5);
        pane = new PaneEdit(group);
        ui::SetControlId(pane, paneId);
        pane->setObjectName(paneId == kTopPane ? QStringLiteral("TopPane") : QStringLiteral("BottomPane"));
        inner->addWidget(pane);
        layout->addWidget(group, 1); // both groups share the height equally
        connect(pane, &PaneEdit::rightButtonPressed, this, [this, pane](QPoint at) {
            pane->setFocus(Qt::MouseFocusReason);
            UpdateCommandStates();
            paneMenu_->popup(at);
        });
        return group;
    };
    topGroup_ = makeGroup(kTopGroup, kTopPane, top_);
    bottomGroup_ = makeGroup(kBottomGroup, kBottomPane, bottom_);
    setCentralWidget(central);
    setTabOrder(top_, bottom_);
}

QAction* MainWindow::Action(std::uint16_t command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QLabel& MainWindow::StatusPane(std::uint16_t id) const {
    return *statusPanes_.at(id);
}

void MainWindow::Localize() {
    toolkitTranslation_.Apply(state_.interfaceLanguage);
    const InterfaceStrings strings(state_.interfaceLanguage);
    ui::localizeWindow(this, kMainWindow, strings);
    ui::localizeMenu(statusMenu_, kStatusBarMenu, strings);
    ui::localizeMenu(trayMenu_, kTrayMenu, strings);
    // Show and Hide appear only in the tray menu, whose items follow these actions.
    for (const std::uint16_t id : {kShowWindow, kHideWindow})
        actions_.at(id)->setText(ToQt(ControlText(state_, id)));
    ui::localizeMenu(paneMenu_, kPaneMenu, strings);
    about_->Localize();
    details_->Localize();
    options_->relocalize();
    translateFiles_->Localize();
    statusPanes_.at(kStatusIdleText)->setText(ToQt(MessageText(state_, kStatusIdleText, " ")));
    for (auto& [id, action] : actions_) {
        if (IsProfileCommand(id))
            continue;
        const auto prompt = commandPrompt(strings, id);
        action->setStatusTip(prompt ? QString::fromStdU16String(*prompt) : QString());
    }
    document_->RefreshCounts();
    ShowCaption(document_->CaptionText());
    ShowGroupTitles(document_->CurrentProfile().LangTop, document_->CurrentProfile().LangBottom);
    UpdateCommandStates();
}

void MainWindow::ShowStatusTexts(const StatusTexts& texts) {
    const std::uint16_t panes[] = {kStatusTop, kStatusBottom, kStatusProfile};
    for (std::size_t i = 0; i < std::size(panes); ++i) {
        QLabel* pane = statusPanes_.at(panes[i]);
        pane->setText(ToQt(texts[i]));
        // Each pane is as wide as its text: the status bar may not squeeze it, so the
        // window's minimum width follows the texts.
        pane->setMinimumWidth(pane->sizeHint().width());
    }
}

void MainWindow::ShowCaption(const std::string& caption) {
    setWindowTitle(ToQt(caption));
}

void MainWindow::ShowGroupTitles(const std::string& top, const std::string& bottom) {
    topGroup_->setTitle(ToQtLabel(top));
    bottomGroup_->setTitle(ToQtLabel(bottom));
}

PaneEdit* MainWindow::FocusedPane() const {
    if (top_->hasFocus())
        return top_;
    if (bottom_->hasFocus())
        return bottom_;
    return nullptr;
}

void MainWindow::ShowWindowState(QAction& action, bool windowVisible) {
    action.setCheckable(windowVisible);
    action.setChecked(windowVisible);
}

void MainWindow::UpdateCommandStates() {
    PaneEdit* pane = FocusedPane();
    const bool hasText = pane != nullptr && !pane->document()->isEmpty();
    const bool hasSelection = pane != nullptr && pane->textCursor().hasSelection();
    actions_.at(kUndo)->setEnabled(pane != nullptr && pane->document()->isUndoAvailable());
    actions_.at(kRedo)->setEnabled(pane != nullptr && pane->document()->isRedoAvailable());
    actions_.at(kCut)->setEnabled(hasSelection);
    actions_.at(kCopy)->setEnabled(hasSelection);
    actions_.at(kDelete)->setEnabled(hasSelection);
    actions_.at(kPaste)->setEnabled(pane != nullptr && pane->canPaste());
    actions_.at(kSelectAll)->setEnabled(hasText);
    actions_.at(kDeleteAll)->setEnabled(hasText);
    actions_.at(kInsertIgnore)->setEnabled(pane != nullptr);
    actions_.at(kRemoveIgnore)->setEnabled(pane != nullptr);

    const Profile& profile = document_->CurrentProfile();
    actions_.at(kCopyTopToBottom)->setText(ToQtLabel(DirectionLabel(profile, Direction::TopToBottom)));
    actions_.at(kCopyBottomToTop)->setText(ToQtLabel(DirectionLabel(profile, Direction::BottomToTop)));

    ShowWindowState(*actions_.at(kProfileDetails), details_->isVisible());
    ShowWindowState(*actions_.at(kAbout), about_->isVisible());
    ShowWindowState(*actions_.at(kTranslateFiles), translateFiles_->isVisible());
    ShowWindowState(*actions_.at(kOptions), options_->isVisible());

    const ConversionSwitches switches = state_.settings.switches();
    actions_.at(kTransliteration)->setChecked(switches.useTransliteration);
    actions_.at(kIgnore)->setChecked(switches.useIgnore);
    actions_.at(kIgnoreText)->setChecked(switches.useIgnoreText);
    actions_.at(kCopyIgnore)->setChecked(switches.copyIgnore);

    actions_.at(kShowWindow)->setEnabled(!isVisible());
    actions_.at(kHideWindow)->setEnabled(isVisible());

    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        QAction* action = actions_.at(ProfileCommand(slot));
        const std::string& name = state_.storage.profileNames[slot];
        action->setText(ToQtLabel(name) + QStringLiteral("\tCtrl+") + QString::number((slot + 1) % 10));
        action->setStatusTip(ToQt(name));
        action->setChecked(slot == document_->CurrentProfileIndex());
    }
}

void MainWindow::RunCommand(std::uint16_t command) {
    PaneEdit* pane = FocusedPane();
    switch (command) {
    case kExit:
        Exit();
        return;
    case kUndo:
        if (pane)
            pane->undo();
        break;
    case kRedo:
        if (pane)
            pane->redo();
        break;
    case kCut:
        if (pane)
            pane->cut();
        break;
    case kCopy:
        if (pane)
            pane->copy();
        break;
    case kPaste:
        if (pane)
            pane->paste();
        break;
    case kDelete:
        if (pane)
            pane->textCursor().removeSelectedText();
        break;
    case kDeleteAll:
        if (pane) {
            pane->selectAll();
            pane->textCursor().removeSelectedText();
        }
        break;
    case kSelectAll:
        if (pane)
            pane->selectAll();
        break;
    case kInsertIgnore:
        document_->InsertIgnore();
        break;
    case kRemoveIgnore:
        document_->RemoveIgnore();
        break;
    case kCopyTopToBottom:
        document_->CopyPane(Direction::TopToBottom);
        break;
    case kCopyBottomToTop:
        document_->CopyPane(Direction::BottomToTop);
        break;
    case kProfileDetails:
        ToggleWindow(*details_);
        break;
    case kTranslateFiles:
        ToggleWindow(*translateFiles_);
        break;
    case kAbout:
        ToggleWindow(*about_);
        break;
    case kOptions:
        ToggleWindow(*options_);
        break;
    case kTransliteration:
        document_->ToggleSwitch(ConversionSwitch::Transliteration);
        break;
    case kIgnore:
        document_->ToggleSwitch(ConversionSwitch::Ignore);
        break;
    case kIgnoreText:
        document_->ToggleSwitch(ConversionSwitch::IgnoreText);
        break;
    case kCopyIgnore:
        document_->ToggleSwitch(ConversionSwitch::CopyIgnore);
        break;
    case kShowWindow:
        ShowWindow(true);
        break;
    case kHideWindow:
        HideWindow();
        break;
    default:
        if (IsProfileCommand(command))
            document_->SelectProfile(command - kFirstProfile);
        break;
    }
    UpdateCommandStates();
}

void MainWindow::ToggleWindow(QWidget& window) {
    if (window.isVisible()) {
        window.hide();
    } else {
        window.show();
        window.raise();
        window.activateWindow();
    }
}

void MainWindow::ApplyFonts() {
    const QFont base = QApplication::font();
    top_->setFont(FontFromLogFont(state_.settings.topFont, base));
    bottom_->setFont(FontFromLogFont(state_.settings.bottomFont, base));
    details_->SetListingFont(FontFromLogFont(state_.settings.detailsFont, base));
}

void MainWindow::ApplySettings() {
    storage::SettingsChanges& changes = state_.changes;
    const storage::Settings& settings = state_.settings;
    // Qt re-wraps a text box in place, keeping its text unconverted, so a changed "Wrap
    // words" needs no new boxes; "Scroll text" is read at each edit.
    top_->SetWrapWords(settings.wrapWords != 0);
    bottom_->SetWrapWords(settings.wrapWords != 0);
    if (changes.controlsChanged || changes.fontsChanged)
        ApplyFonts();
    if (changes.profileChanged[state_.profiles.current]) {
        document_->ReconvertFromFocus();
        ShowGroupTitles(document_->CurrentProfile().LangTop, document_->CurrentProfile().LangBottom);
    }
    ApplyTaskBarRule();
    UpdateTray();
    ShowStatusTexts(document_->StatusPaneTexts());
    ShowCaption(document_->CaptionText());
    if (changes.hotKeysChanged)
        RegisterHotKeys();
    ApplyZOrder();
    if (changes.languageChanged)
        Localize();
    changes.clear();
}

void MainWindow::ApplyTaskBarRule() {
    SetSkipTaskBar(*this, state_.settings.showTaskBarButton == 0);
}

void MainWindow::ApplyZOrder() {
    const std::uint32_t mode = state_.settings.placementMode;
    const bool onTop = mode == storage::kPlacementOnTop;
    const bool onBottom = mode == storage::kPlacementOnBottom;
    const Qt::WindowFlags current = windowFlags();
    if (current.testFlag(Qt::WindowStaysOnTopHint) == onTop &&
        current.testFlag(Qt::WindowStaysOnBottomHint) == onBottom) {
        return;
    }
    // Changing a window flag hides the window: show it again in the same state.
    const bool visible = isVisible();
    const Qt::WindowStates windowStates = windowState();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    setWindowFlag(Qt::WindowStaysOnBottomHint, onBottom);
    if (visible) {
        setWindowState(windowStates);
        show();
    }
}

void MainWindow::UpdateTray() {
    tray_->Update(state_.settings.showTrayIcon != 0, isVisible(), ToQt(MessageText(state_, kMainWindow, "Zelvano")));
}

void MainWindow::ShowAtStartUp(std::uint32_t showCmd) {
    const auto rect = NormalRect(state_.settings.windowPlacement);
    if (rect && QApplication::screenAt(rect->center()) != nullptr) {
        setGeometry(*rect);
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
        // A saved rectangle off every screen (a monitor since removed) is sized but centred.
        if (rect)
            resize(rect->size().boundedTo(screen->availableGeometry().size()));
        // First run: centred on the work area, at the template size.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The task-bar state goes on the window before it is mapped, where the window manager
    // reads it.
    winId();
    ApplyTaskBarRule();
    if (IsMinimizedShowCommand(showCmd)) {
        if (state_.settings.showTrayIcon != 0) {
            // Starts in the tray. The window is not marked minimised: X would keep a window
            // minimised before its first mapping as an icon, and the first Show would not
            // bring it up. The placement still says minimised (see CaptureForSave).
            minimizedInTray_ = true;
        } else {
            showMinimized();
        }
    } else if (showCmd == kShowMaximized) {
        showMaximized();
    } else if (showCmd != kShowHide) {
        showNormal();
    }
    UpdateTray();
    UpdateCommandStates();
}

void MainWindow::HideWindow() {
    state_.settings.windowPlacement = CapturePlacement(*this);
    hide();
    UpdateTray();
    UpdateCommandStates();
}

void MainWindow::ShowWindow(bool applyTaskBarRule) {
    minimizedInTray_ = false;
    const std::uint32_t showCmd = state_.settings.windowPlacement.showCmd;
    if (showCmd == kShowMaximized) {
        showMaximized();
    } else {
        // A minimised window comes back restored.
        showNormal();
    }
    raise();
    activateWindow();
    UpdateTray();
    if (applyTaskBarRule)
        ApplyTaskBarRule();
    UpdateCommandStates();
}

void MainWindow::CaptureForSave() {
    if (state_.settings.saveTextOnExit != 0) {
        state_.texts[0] = storage::bufferFromPaneText(top_->Text());
        state_.texts[1] = storage::bufferFromPaneText(bottom_->Text());
    } else {
        state_.texts[0].clear();
        state_.texts[1].clear();
    }
    state_.settings.windowPlacement = CapturePlacement(*this);
    if (minimizedInTray_ && !isVisible())
        state_.settings.windowPlacement.showCmd = kShowMinimized;
}

void MainWindow::Exit() {
    if (exiting_)
        return;
    exiting_ = true;
    CaptureForSave();
    about_->hide();
    details_->hide();
    options_->hide();
    tray_->Update(false, false, QString());
    hide();
    emit exitRequested();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box exits the program, also when the tray icon is shown.
    Exit();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
        state_.settings.showTrayIcon != 0 && !exiting_) {
        // Minimised with the tray icon on: into the tray, keeping the minimised placement.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible())
                HideWindow();
        });
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized())
        ShowStatusTexts(document_->StatusPaneTexts());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ApplyTaskBarRule();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusBar()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            document_->NextProfile();
            UpdateCommandStates();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            UpdateCommandStates();
            statusMenu_->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zelvano::app
