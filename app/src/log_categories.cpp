// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_categories.h"

#include "zelvano/platform/diagnostics.h"

#include <QLoggingCategory>

namespace zelvano::app {
namespace {

// Debug lines are off until a rule turns them on.
Q_LOGGING_CATEGORY(lcHotKeys, "zelvano.hotkeys", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAccessibility, "zelvano.accessibility", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClipboard, "zelvano.clipboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "zelvano.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFiles, "zelvano.files", QtInfoMsg)

const QLoggingCategory& QtCategory(diag::Category category) {
    switch (category) {
    case diag::Category::HotKeys:
        return lcHotKeys();
    case diag::Category::Accessibility:
        return lcAccessibility();
    case diag::Category::Clipboard:
        return lcClipboard();
    case diag::Category::Settings:
        return lcSettings();
    case diag::Category::Files:
        break;
    }
    return lcFiles();
}

} // namespace

void RouteDiagnosticsToQtLogging() {
    diag::SetSink([](diag::Category category, std::string_view message) {
        qCDebug(QtCategory(category)).noquote()
            << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    });
    for (const diag::Category category : diag::kCategories)
        diag::SetEnabled(category, QtCategory(category).isDebugEnabled());
}

} // namespace zelvano::app
