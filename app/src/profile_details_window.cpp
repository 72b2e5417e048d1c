// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_details_window.h"

#include "command_ids.h"
#include "interface_text.h"
#include "window_geometry.h"
#include "zelvano/core/profile_listing.h"
#include "zelvano/resources/listing_strings.h"
#include "zelvano/ui/localizer.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace zelvano::app {
namespace {

using namespace zelvano::ids::profile_details;

} // namespace

ProfileDetailsWindow::ProfileDetailsWindow(const storage::PersistentState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setModal(false);
    // A normal window rather than a dialog: X window managers keep a dialog above the
    // program's other windows, and this one must not cover the main window.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    setSizeGripEnabled(true);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    auto* profileLabel = new QLabel(this);
    ui::SetControlId(profileLabel, kProfileLabel);
    profile_ = new QComboBox(this);
    ui::SetControlId(profile_, kProfileList);
    auto* viewLabel = new QLabel(this);
    ui::SetControlId(viewLabel, kViewLabel);
    view_ = new QComboBox(this);
    ui::SetControlId(view_, kViewList);
    auto* separator = new QFrame(this);
    ui::SetControlId(separator, kSeparator);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    listing_ = new QPlainTextEdit(this);
    ui::SetControlId(listing_, kListing);
    listing_->setReadOnly(true);
    listing_->setLineWrapMode(QPlainTextEdit::NoWrap);

    layout->addWidget(profileLabel, 0, 0);
    layout->addWidget(profile_, 0, 1);
    layout->addWidget(viewLabel, 1, 0);
    layout->addWidget(view_, 1, 1);
    layout->addWidget(separator, 2, 0, 1, 2);
    layout->addWidget(listing_, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    const auto rebuild = [this] {
        if (!refilling_)
            BuildListing();
    };
    connect(profile_, &QComboBox::currentIndexChanged, this, rebuild);
    connect(view_, &QComboBox::currentIndexChanged, this, rebuild);

    resize(DialogUnitsToPixels(QSize(111, 170), font()));
    Localize();
    listing_->setFocus();
}

void ProfileDetailsWindow::Localize() {
    refilling_ = true;
    ui::LocalizeWindow(this, ids::kProfileDetailsWindow, state_.interfaceLanguage);
    profile_->clear();
    for (const std::string& name : state_.storage.profileNames)
        profile_->addItem(ToQt(name));
    profile_->addItem(ToQt(MessageText(state_, zelvano::ids::kAllText, "All")));
    profile_->setCurrentIndex(0);
    view_->setCurrentIndex(0);
    refilling_ = false;
}

void ProfileDetailsWindow::SetListingFont(const QFont& font) {
    listing_->setFont(font);
}

void ProfileDetailsWindow::BuildListing() {
    const int profileIndex = std::max(0, profile_->currentIndex());
    const int viewIndex = std::clamp(view_->currentIndex(), 0, 3);
    const std::u16string text = core::BuildProfileListing(
        state_.profiles, state_.storage.profileNames, static_cast<std::size_t>(profileIndex),
        static_cast<core::ListingView>(viewIndex), resources::ListingStringsFor(state_.interfaceLanguage));
    listing_->setPlainText(QString::fromStdU16String(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    built_ = true;
}

void ProfileDetailsWindow::keyPressEvent(QKeyEvent* event) {
    // Enter is the dialog's OK, and like Esc (Cancel) it hides the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProfileDetailsWindow::PlaceBesideOwner() {
    const QWidget* owner = parentWidget();
    if (owner == nullptr)
        return;
    const QRect main = owner->frameGeometry();
    const QScreen* screen = owner->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : main;
    const QSize frame = frameGeometry().size().expandedTo(size());
    // To the right of the main window, or to its left when the right has no room; never
    // over it where the screen allows.
    int x = main.right() + 1;
    if (x + frame.width() > area.right() + 1 && main.left() - frame.width() >= area.left())
        x = main.left() - frame.width();
    const int y = std::clamp(main.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    move(x, y);
}

void ProfileDetailsWindow::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // Beside the main window the first time, then where the user left it. An explicit
        // move also keeps the dialog from being centred over its owner.
        if (lastPosition_) {
            move(*lastPosition_);
        } else {
            PlaceBesideOwner();
        }
        // A separate window, not one kept above the main window.
        create();
        if (QWindow* handle = windowHandle())
            handle->setTransientParent(nullptr);
    } else if (!visible && isVisible()) {
        lastPosition_ = pos();
    }
    QDialog::setVisible(visible);
}

void ProfileDetailsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!built_)
        BuildListing();
}

} // namespace zelvano::app
