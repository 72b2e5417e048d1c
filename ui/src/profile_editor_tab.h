// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every tab of the profile editor shares: the slot it edits, the data exchange with
// the page, and the requests it sends the page.

#include "zelvano/core/profile.h"
#include "zelvano/storage/settings.h"

#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class QLabel;

namespace zelvano::ui {

using SlotNames = std::array<std::string, core::kProfileSlotCount>;

// The edited working profile, the working slot names and the edited slot, given to every
// tab before each data exchange. The page owns what the pointers point to.
struct ProfileEditTarget {
    core::Profile* profile = nullptr;
    SlotNames* names = nullptr;
    std::size_t slot = 0;
};

// Bits of a ResetParts request, applied in this order.
namespace ResetPart {
inline constexpr std::uint32_t Translation = 1;
inline constexpr std::uint32_t IgnoreMarkers = 2;
inline constexpr std::uint32_t IgnoreText = 4;
inline constexpr std::uint32_t Name = 8;
} // namespace ResetPart

class ProfileEditorTab : public QWidget {
    Q_OBJECT
public:
    // `windowId` is the tab's own id for localisation (its template number).
    ProfileEditorTab(int windowId, QWidget* parent);

    int WindowIdentifier() const { return windowId_; }
    void SetTarget(const ProfileEditTarget& target) { target_ = target; }
    void SetLanguage(storage::LanguageId language) { language_ = language; }

    // Working profile to controls.
    virtual void Load() {}
    // Controls to working profile.
    virtual void Save() {}
    // Texts that follow the profile and the interface language.
    virtual void RunTextsStep() {}
    virtual void SetActive(bool /*active*/) {}

signals:
    void TextsChanged();
    void ReloadProfile();
    void ProfileChanged();
    void CopyProfile(std::size_t source, std::size_t target);
    void ResetParts(std::uint32_t parts);

protected:
    core::Profile& Profile() const { return *target_.profile; }
    SlotNames& Names() const { return *target_.names; }
    std::size_t Slot() const { return target_.slot; }
    storage::LanguageId Language() const { return language_; }

private:
    int windowId_;
    ProfileEditTarget target_;
    storage::LanguageId language_ = storage::kDefaultLanguage;
};

// Helpers for building the tabs.
QString FromUtf8(const std::string& text);
QString FromUtf16(const std::u16string& text);
std::u16string ToUtf16(const QString& text);
// A label's text as the accessible name of the control it labels: mnemonic marks undone
// ("&&" is one '&') and no closing colon.
QString AccessibleNameOf(const QString& labelText);
// A text for a label or a button that shows every '&' instead of taking it as a mnemonic.
QString ShownAsText(const QString& text);
// The label of a direction: top language name, " -> ", bottom language name, or the reverse.
QString DirectionLabelText(const core::Profile& profile, core::Direction direction);
// Widths in dialog units (a quarter of the average character width) of the widget's font.
int DialogUnitsX(const QWidget* widget, int units);

} // namespace zelvano::ui
