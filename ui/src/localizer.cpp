// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/localizer.h"

#include "zelvano/resources/string_limits.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zelvano::ui {

namespace {

constexpr const char* kControlIdProperty = "zelvanoControlId";
constexpr const char* kCommandIdProperty = "zelvanoCommandId";
constexpr const char* kWindowIdProperty = "zelvanoWindowId";

std::optional<int> IdProperty(const QObject* object, const char* name) {
    if (object == nullptr)
        return std::nullopt;
    const QVariant value = object->property(name);
    bool ok = false;
    const int id = value.toInt(&ok);
    if (!value.isValid() || !ok)
        return std::nullopt;
    return id;
}

// String ids are 16-bit; an id outside that range has no string.
std::optional<std::u16string> Lookup(const resources::InterfaceStrings& strings, resources::StringSet set, int id) {
    if (id < 0 || id > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    return strings.LoadStringUtf16(set, static_cast<std::uint16_t>(id));
}

QString ToQString(std::u16string_view text) {
    QString result = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

QStringList ToQStringList(const std::vector<std::u16string>& pieces) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(pieces.size()));
    for (const auto& piece : pieces)
        list.append(ToQString(piece));
    return list;
}

void SetTabTexts(QTabBar* bar, const std::vector<std::u16string>& pieces) {
    const auto count = std::min(static_cast<std::size_t>(bar->count()), pieces.size());
    for (std::size_t i = 0; i < count; ++i)
        bar->setTabText(static_cast<int>(i), ToQString(pieces[i]));
}

void LocalizeControl(QWidget* widget, const std::optional<std::u16string>& text) {
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->clear();
        if (text)
            combo->addItems(ToQStringList(resources::SplitListString(*text)));
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        list->clear();
        if (text)
            list->addItems(ToQStringList(resources::SplitListString(*text)));
        return;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        if (text)
            SetTabTexts(tabs->tabBar(), resources::SplitListString(*text));
        return;
    }
    if (auto* tabBar = qobject_cast<QTabBar*>(widget)) {
        if (text)
            SetTabTexts(tabBar, resources::SplitListString(*text));
        return;
    }
    if (!text)
        return;
    const QString value = ToQString(*text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(value);
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        rich->setPlainText(value);
    }
}

void LocalizeChildren(QWidget* parent, const resources::InterfaceStrings& strings) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || WindowId(widget))
            continue;
        if (const auto id = ControlId(widget))
            LocalizeControl(widget, Lookup(strings, resources::StringSet::Control, *id));
        LocalizeChildren(widget, strings);
    }
}

class PopupTitler {
public:
    PopupTitler(const resources::InterfaceStrings& strings, int menuId) : strings_(strings) {
        if (const auto text = Lookup(strings, resources::StringSet::Popup, menuId))
            titles_ = resources::SplitPopupTitles(*text);
    }

    // A popup takes the next title, then its items and inner popups follow.
    void Popup(QMenu* menu) {
        if (next_ < titles_.size())
            menu->setTitle(ToQString(titles_[next_++]));
        Items(menu->actions());
    }

    void Items(const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (QMenu* inner = action->menu()) {
                Popup(inner);
            } else if (const auto id = CommandId(action)) {
                const auto text = Lookup(strings_, resources::StringSet::Control, *id);
                action->setText(text ? ToQString(resources::MenuItemText(*text)) : QString());
            }
        }
    }

private:
    const resources::InterfaceStrings& strings_;
    std::vector<std::u16string> titles_;
    std::size_t next_ = 0;
};

} // namespace

QString WithoutMnemonic(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && ++i == text.size())
            break;
        plain.append(text[i]);
    }
    return plain;
}

void SetControlId(QWidget* widget, int id) {
    widget->setProperty(kControlIdProperty, id);
}
std::optional<int> ControlId(const QObject* widget) {
    return IdProperty(widget, kControlIdProperty);
}

void SetCommandId(QAction* action, int id) {
    action->setProperty(kCommandIdProperty, id);
}
std::optional<int> CommandId(const QObject* action) {
    return IdProperty(action, kCommandIdProperty);
}

void SetWindowId(QWidget* widget, int id) {
    widget->setProperty(kWindowIdProperty, id);
}
std::optional<int> WindowId(const QObject* widget) {
    return IdProperty(widget, kWindowIdProperty);
}

void LocalizeWindow(QWidget* window, int windowId, const resources::InterfaceStrings& strings, LocalizeParts parts) {
    if (window == nullptr)
        return;
    if (HasPart(parts, LocalizeParts::Children))
        LocalizeChildren(window, strings);
    if (HasPart(parts, LocalizeParts::Menu)) {
        if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) {
            if (auto* bar = qobject_cast<QMenuBar*>(mainWindow->menuWidget()))
                LocalizeMenuBar(bar, windowId, strings);
        }
    }
    if (HasPart(parts, LocalizeParts::OwnText)) {
        if (const auto title = Lookup(strings, resources::StringSet::Control, windowId))
            window->setWindowTitle(ToQString(*title));
    }
}

void LocalizeWindow(QWidget* window, int windowId, resources::LanguageId language, LocalizeParts parts) {
    LocalizeWindow(window, windowId, resources::InterfaceStrings(language), parts);
}

void LocalizeMenuBar(QMenuBar* bar, int menuId, const resources::InterfaceStrings& strings) {
    if (bar == nullptr)
        return;
    PopupTitler(strings, menuId).Items(bar->actions());
}

void LocalizeMenu(QMenu* menu, int menuId, const resources::InterfaceStrings& strings) {
    if (menu == nullptr)
        return;
    PopupTitler(strings, menuId).Popup(menu);
}

} // namespace zelvano::ui
