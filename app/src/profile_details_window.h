#pragma once
// The Profile Details window: a read-only listing of one profile's (or all ten profiles')
// translation rows, ignore markers and ignore texts. Created hidden once; closing,
// Enter and Escape only hide it.

#include "zelvano/storage/settings_store.h"

#include <QDialog>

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    const storage::PersistentState& state_;
    QComboBox* profile_ = nullptr;
    QComboBox* view_ = nullptr;
    QPlainTextEdit* listing_ = nullptr;
    bool refilling_ = false;
    bool built_ = false;
};

} // namespace zelvano::app
