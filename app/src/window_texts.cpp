#include "window_texts.h"

#include "interface_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <optional>

namespace zelvano::app {
namespace {

std::optional<std::uint16_t> IdOf(const QObject& object, const char* property) {
    const QVariant value = object.property(property);
    if (!value.isValid()) return std::nullopt;
    return static_cast<std::uint16_t>(value.toUInt());
}

std::optional<QString> Control(const storage::PersistentState& state, std::uint16_t id) {
    auto text = loadString(state.interfaceLanguage, StringSet::Control, id);
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

void localizeWindow(QWidget& window, const storage::PersistentState& state, std::uint16_t windowId) {
    const auto children = window.findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->window() != &window) continue;
        const auto id = IdOf(*child, kIdProperty);
        if (!id) continue;
        if (auto* combo = qobject_cast<QComboBox*>(child)) {
            combo->clear();
            if (const auto list = Control(state, *id)) {
                for (const QString& item : list->split(QLatin1Char('\n'))) {
                    if (item.isEmpty()) break;
                    combo->addItem(item);
                }
            }
            continue;
        }
        const auto text = Control(state, *id);
        if (!text) continue;
        if (auto* label = qobject_cast<QLabel*>(child)) {
            label->setText(*text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            button->setText(*text);
        } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
            group->setTitle(*text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(child)) {
            plain->setPlainText(QString(*text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        } else if (auto* line = qobject_cast<QLineEdit*>(child)) {
            line->setText(*text);
        }
    }
    if (const auto caption = Control(state, windowId)) window.setWindowTitle(*caption);
}

void localizeMenus(QWidget& window, const storage::PersistentState& state) {
    const auto actions = window.findChildren<QAction*>();
    for (QAction* action : actions) {
        const auto id = IdOf(*action, kIdProperty);
        if (!id || action->menu() != nullptr) continue;
        action->setText(Control(state, *id).value_or(QString()));
    }
    const auto menus = window.findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        const auto menuId = IdOf(*menu, kPopupMenuProperty);
        const auto index = IdOf(*menu, kPopupIndexProperty);
        if (!menuId || !index) continue;
        const auto titles = loadString(state.interfaceLanguage, StringSet::Popup, *menuId);
        const QStringList parts = titles ? QString::fromStdString(*titles).split(QLatin1Char('\n')) : QStringList();
        menu->setTitle(*index < parts.size() ? parts[*index] : QString());
    }
}

} // namespace zelvano::app
