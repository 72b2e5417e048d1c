// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts (the standard buttons of message boxes, file dialogs, the shortcut
// editor's prompt, the text boxes' context menus) in the interface language, from the
// translations Qt ships, so they do not stay English beside translated controls.

#include "zelvano/resources/string_tables.h"

#include <QTranslator>

#include <optional>

namespace zelvano::ui {

class ToolkitTranslation {
public:
    ToolkitTranslation() = default;
    ~ToolkitTranslation();
    ToolkitTranslation(const ToolkitTranslation&) = delete;
    ToolkitTranslation& operator=(const ToolkitTranslation&) = delete;

    // Installs Qt's translation for `language` where Qt has one, and removes the one
    // installed before otherwise; the same language again changes nothing. True when a
    // translation is in place afterwards.
    bool Apply(resources::LanguageId language);

private:
    QTranslator translator_;
    bool installed_ = false;
    std::optional<resources::LanguageId> applied_;
};

} // namespace zelvano::ui
