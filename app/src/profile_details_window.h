// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Profile Details window: a read-only listing of one profile's (or all ten profiles')
// translation rows, ignore markers and ignore texts. Created hidden once; closing,
// Enter and Escape only hide it.

#include "zelvano/storage/settings_store.h"

#include <QDialog>
#include <QPoint>

#include <optional>

class QComboBox;
class QPlainTextEdit;

namespace zelvano::app {

class ProfileDetailsWindow : public QDialog {
    Q_OBJECT
public:
    ProfileDetailsWindow(const storage::PersistentState& state, QWidget* parent);

    // Control texts; both lists refilled and set to their first item. The listing keeps
    // its text until a selection changes.
    void Localize();
    void SetListingFont(const QFont& font);
    // Lists the chosen profile and view.
    void BuildListing();

    QComboBox& ProfileChoice() { return *profile_; }
    QComboBox& ViewChoice() { return *view_; }
    QPlainTextEdit& Listing() { return *listing_; }

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceBesideOwner();

    const storage::PersistentState& state_;
    QComboBox* profile_ = nullptr;
    QComboBox* view_ = nullptr;
    QPlainTextEdit* listing_ = nullptr;
    bool refilling_ = false;
    bool built_ = false;
    // Where the window was when last hidden; none before it was first shown.
    std::optional<QPoint> lastPosition_;
};

} // namespace zelvano::app
