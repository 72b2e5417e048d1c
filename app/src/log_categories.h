// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's diagnostic lines (zelvano.hotkeys, zelvano.accessibility, zelvano.clipboard,
// zelvano.settings, zelvano.files) as Qt logging categories: off by default, switched on by
// QT_LOGGING_RULES="zelvano.*=true" (or one of them) or a qtlogging.ini.

namespace zelvano::app {

// Hands every diagnostic line to the Qt logging category of its name, and switches each
// category on as Qt's logging rules say.
void RouteDiagnosticsToQtLogging();

} // namespace zelvano::app
