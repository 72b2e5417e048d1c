// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls of a window as the table of named ids sees them, for the tests that check
// every window against that table.

#include "zelvano/ui/localizer.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace zelvano::testing {

// The text a control shows, for the controls the localiser writes a text into.
inline std::optional<QString> ShownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    return std::nullopt;
}

struct FoundControl {
    int id;
    QString className;
    std::optional<QString> text;
};

// The controls of one window: its descendants with a control id, not entering windows of
// their own (an options page inside the dialog, a tab inside the profile page, a dialog
// owned by the main window).
inline void CollectControls(const QWidget* parent, std::vector<FoundControl>& found) {
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || ui::WindowId(widget))
            continue;
        if (const auto id = ui::ControlId(widget))
            found.push_back({*id, QString::fromLatin1(widget->metaObject()->className()), ShownText(widget)});
        CollectControls(widget, found);
    }
}

} // namespace zelvano::testing
