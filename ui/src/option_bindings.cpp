#include "zelvano/ui/option_bindings.h"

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

} // namespace zelvano::ui
