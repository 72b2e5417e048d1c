#include "zelvano/ui/option_bindings.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace zelvano::ui {

void OptionBindings::checkOnly(const std::vector<QAbstractButton*>& buttons, int index) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button = buttons[i];
        // An exclusive radio button cannot be unchecked by itself.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(static_cast<int>(i) == index);
        button->setAutoExclusive(exclusive);
    }
}

void OptionBindings::nameControlsAfterLabels(QWidget* page) {
    const auto labels = page->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        QWidget* buddy = label->buddy();
        if (buddy == nullptr)
            continue;
        QString name = label->text();
        name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        buddy->setAccessibleName(name);
        const auto inner = buddy->findChildren<QLineEdit*>();
        for (QLineEdit* edit : inner)
            edit->setAccessibleName(name);
    }
}

} // namespace zelvano::ui
