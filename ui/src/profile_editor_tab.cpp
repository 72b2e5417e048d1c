// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_editor_tab.h"

#include <QFontMetrics>

namespace zelvano::ui {

ProfileEditorTab::ProfileEditorTab(int windowId, QWidget* parent) : QWidget(parent), windowId_(windowId) {}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString FromUtf16(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

std::u16string ToUtf16(const QString& text) {
    return text.toStdU16String();
}

QString AccessibleNameOf(const QString& labelText) {
    QString name;
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        if (labelText[i] == u'&' && ++i == labelText.size())
            break;
        name.append(labelText[i]);
    }
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

QString ShownAsText(const QString& text) {
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString DirectionLabelText(const core::Profile& profile, core::Direction direction) {
    const QString top = FromUtf8(profile.LangTop);
    const QString bottom = FromUtf8(profile.LangBottom);
    return direction == core::Direction::TopToBottom ? top + QStringLiteral(" -> ") + bottom
                                                     : bottom + QStringLiteral(" -> ") + top;
}

int DialogUnitsX(const QWidget* widget, int units) {
    return units * QFontMetrics(widget->font()).averageCharWidth() / 4;
}

} // namespace zelvano::ui
