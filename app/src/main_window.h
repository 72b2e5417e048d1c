// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the two panes in their group boxes, the menu bar, the status bar, the
// tray icon and the modeless windows. It turns window events into PaneDocument calls,
// keeps the command states, and applies the settings. Its methods live in one file for
// each job: main_window.cpp (building the window, the panes and the status bar),
// main_window_menus.cpp, main_window_commands.cpp, main_window_placement.cpp (showing,
// hiding, the tray, the stacking order, the exit path), main_window_settings.cpp (applying
// the settings, the interface language) and main_window_hot_keys.cpp.

#include "hot_key_action.h"
#include "settings_pane_context.h"
#include "zelvano/app/pane_document.h"
#include "zelvano/platform/foreign_text.h"
#include "zelvano/platform/hot_keys.h"
#include "zelvano/platform/selection_paste.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/ui/toolkit_translation.h"

#include <QMainWindow>

#include <cstdint>
#include <map>
#include <memory>

class QGroupBox;
class QLabel;
class QMenu;

namespace zelvano::files {
class UndoJournal;
}
namespace zelvano::ui {
class OptionsDialog;
class TranslateFilesDialog;
} // namespace zelvano::ui

namespace zelvano::app {

class AboutBox;
class PaneEdit;
class ProfileDetailsWindow;
class TrayIcon;

class MainWindow : public QMainWindow, public PaneView {
    Q_OBJECT
public:
    // Puts the stored pane texts into the panes unconverted, empties the buffers, creates
    // the modeless windows hidden and applies the settings once. The window stays hidden.
    // `registry` keeps the Translate Files path history (null: none is kept).
    explicit MainWindow(storage::PersistentState& state, QWidget* parent = nullptr,
                        platform::RegistryStore* registry = nullptr);
    ~MainWindow() override;

    PaneDocument& Document() { return *document_; }
    PaneEdit& Pane(core::PaneSide side) { return side == core::PaneSide::Top ? *top_ : *bottom_; }
    // The action of a command id (shared by the menu bar, the context menus and the tray
    // menu), or null.
    QAction* Action(std::uint16_t command) const;
    // The tray menu's item of a command, or null.
    QAction* TrayAction(std::uint16_t command) const;
    QMenu& PaneMenu() { return *paneMenu_; }
    QMenu& StatusBarMenu() { return *statusMenu_; }
    QMenu& TrayMenu() { return *trayMenu_; }
    QLabel& StatusPane(std::uint16_t id) const;
    AboutBox& About() { return *about_; }
    ProfileDetailsWindow& ProfileDetails() { return *details_; }
    ui::OptionsDialog& Options() { return *options_; }
    ui::TranslateFilesDialog& TranslateFiles() { return *translateFiles_; }
    const TrayIcon& Tray() const { return *tray_; }

    // The settings-applied path: applies and then clears the settings changes.
    void ApplySettings();
    // Enables, checks and names the commands after the current state.
    void UpdateCommandStates();
    // Runs a command as the menus and accelerators do.
    void RunCommand(std::uint16_t command);

    // A hot key's action, also sent by `zelvano --action` (main_window_hot_keys.cpp).
    void RunHotKeyAction(HotKeyAction action);
    // A plain second start: shows this window when it can be reached no other way (hidden
    // with no tray icon). Returns whether it did.
    bool ShowIfUnreachable();
    // Replaces the hot-key service (tests use a fake) and registers the bindings with it.
    void UseHotKeyService(std::unique_ptr<platform::HotKeyService> service);
    // Replaces the way to other programs' text (tests use fakes).
    void UseForeignText(std::unique_ptr<platform::ForeignText> foreignText,
                        std::unique_ptr<platform::SelectionPaste> selectionPaste);

    // Shows the window at start-up as `showCmd` says, at the saved normal rectangle or
    // centred on the work area on the first run.
    void ShowAtStartUp(std::uint32_t showCmd);
    void ShowWindow(bool applyTaskBarRule);
    void HideWindow();
    // Stores the pane texts (as "Save Text on Exit" says) and the placement into the
    // state, ready for `storage::Save`.
    void CaptureForSave();
    // The exit path: captures the state, closes the modeless windows and ends the loop.
    void Exit();

    // PaneView
    void ShowStatusTexts(const StatusTexts& texts) override;
    void ShowCaption(const std::string& caption) override;
    void ShowGroupTitles(const std::string& top, const std::string& bottom) override;

signals:
    // The exit path ran; the owner ends the event loop and saves.
    void ExitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateStatusBar();
    void CreatePanes();
    void Localize();
    void ApplyFonts();
    void ApplyTaskBarRule();
    void ApplyZOrder();
    void UpdateTray();
    void ToggleWindow(QWidget& window);
    // A window item is marked while its window is shown, and carries no mark otherwise.
    static void ShowWindowState(QAction& action, bool windowVisible);
    PaneEdit* FocusedPane() const;
    void StartHotKeys();
    // Before the service goes: the Options dialog, deleted later, must no longer reach it.
    void StopHotKeys();
    void InstallHotKeyService(std::unique_ptr<platform::HotKeyService> service);
    void RegisterHotKeys();
    void ConvertForeignText(HotKeyAction action);
    void ConvertOwnPane(PaneEdit& pane, HotKeyAction action);
    QMenu* AddPopup(QMenu& parent);
    // A tray menu item that follows the command's action, labelled without its key.
    QAction* TrayItem(std::uint16_t command);
    void AddCommands(QMenu& menu, std::initializer_list<std::uint16_t> commands);
    void AddProfileCommands(QMenu& menu);

    storage::PersistentState& state_;
    SettingsPaneContext context_;
    PaneEdit* top_ = nullptr;
    PaneEdit* bottom_ = nullptr;
    QGroupBox* topGroup_ = nullptr;
    QGroupBox* bottomGroup_ = nullptr;
    std::map<std::uint16_t, QLabel*> statusPanes_;
    std::map<std::uint16_t, QAction*> actions_;
    std::map<std::uint16_t, QAction*> trayItems_;
    QMenu* paneMenu_ = nullptr;
    QMenu* statusMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    ui::ToolkitTranslation toolkitTranslation_;
    std::unique_ptr<PaneDocument> document_;
    TrayIcon* tray_ = nullptr;
    AboutBox* about_ = nullptr;
    ProfileDetailsWindow* details_ = nullptr;
    std::unique_ptr<platform::HotKeyService> hotKeys_;
    std::unique_ptr<platform::ForeignText> foreignText_;
    std::unique_ptr<platform::SelectionPaste> selectionPaste_;
    ui::OptionsDialog* options_ = nullptr;
    std::unique_ptr<files::UndoJournal> undoJournal_;
    ui::TranslateFilesDialog* translateFiles_ = nullptr;
    // Started in the tray and not shown since: the placement keeps the minimised state.
    bool minimizedInTray_ = false;
    bool exiting_ = false;
};

} // namespace zelvano::app
