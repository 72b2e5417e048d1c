// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/option_bindings.h"

#include "zelvano/ui/localizer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace zelvano::ui {

void OptionBindings::CheckOnly(const std::vector<QAbstractButton*>& buttons, int index) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button = buttons[i];
        // An exclusive radio button cannot be unchecked by itself.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(static_cast<int>(i) == index);
        button->setAutoExclusive(exclusive);
    }
}

void OptionBindings::NameControlsAfterLabels(QWidget* page) {
    const auto labels = page->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        QWidget* buddy = label->buddy();
        if (buddy == nullptr)
            continue;
        const QString name = WithoutMnemonic(label->text());
        buddy->setAccessibleName(name);
        const auto inner = buddy->findChildren<QLineEdit*>();
        for (QLineEdit* edit : inner)
            edit->setAccessibleName(name);
        if (auto* combo = qobject_cast<QComboBox*>(buddy))
            combo->view()->setAccessibleName(name);
    }
    // Left alone, a group box inside another would be named after the outer one.
    const auto groups = page->findChildren<QGroupBox*>();
    for (QGroupBox* group : groups)
        group->setAccessibleName(WithoutMnemonic(group->title()));
}

} // namespace zelvano::ui
