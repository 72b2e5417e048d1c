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
#include "zelvano/files/undo_journal.h"
#include "zelvano/storage/pane_texts.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/profile_editor_page.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zelvano::app {

using namespace ids;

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
    connect(top_, &QPlainTextEdit::textChanged, this, [this] { document_->OnPaneEdited(core::PaneSide::Top); });
    connect(bottom_, &QPlainTextEdit::textChanged, this, [this] { document_->OnPaneEdited(core::PaneSide::Bottom); });

    // The texts kept from the last run go into the panes as they were stored.
    document_->PutTextsUnconverted(storage::PaneTextFromBuffer(state_.texts[0]),
                                   storage::PaneTextFromBuffer(state_.texts[1]));
    state_.texts[0].clear();
    state_.texts[1].clear();

    about_ = new AboutBox(state_, this);
    details_ = new ProfileDetailsWindow(state_, this);
    options_ = new ui::OptionsDialog(state_, this);
    options_->SetProfilePage(new ui::ProfileEditorPage(state_.interfaceLanguage));
    // Beside the main window, so that what Apply changes there can be seen.
    new BesideOwnerPlacement(*options_, *this);
    connect(options_, &ui::OptionsDialog::SettingsApplied, this, [this] {
        ApplySettings();
        // Applying can raise the main window (placement, tray): the focus goes back.
        if (options_->isVisible())
            options_->activateWindow();
    });
    undoJournal_ = std::make_unique<files::UndoJournal>(files::UndoJournal::DefaultFolder());
    translateFiles_ = new ui::TranslateFilesDialog(state_, registry, undoJournal_.get(), this);
    CreateMenus();
    tray_ = new TrayIcon(*trayMenu_, *TrayAction(kShowWindow), *TrayAction(kHideWindow), this);
    connect(tray_, &TrayIcon::Activated, this, [this] { RunCommand(isVisible() ? kHideWindow : kShowWindow); });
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
        connect(pane, &PaneEdit::RightButtonPressed, this, [this, pane](QPoint at) {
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

QLabel& MainWindow::StatusPane(std::uint16_t id) const {
    return *statusPanes_.at(id);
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

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized())
        ShowStatusTexts(document_->StatusPaneTexts());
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
