// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_icon.h"

// The icon lives in the resources of this static library, which the linker would
// otherwise leave out of a program that never names them.
static void InitialiseIconResource() {
    Q_INIT_RESOURCE(zelvano);
}

namespace zelvano::app {

QIcon ApplicationIcon() {
    static const QIcon icon = [] {
        InitialiseIconResource();
        return QIcon(QStringLiteral(":/zelvano/zelvano.svg"));
    }();
    return icon;
}

} // namespace zelvano::app
