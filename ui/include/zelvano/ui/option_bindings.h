// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Binds the controls of an options page to fields of the working copy, so that filling
// and storing a page is one line per field:
//
//     bindings_.Check(wrap, [](auto& w) -> auto& { return w.settings.wrapWords; });
//
// The accessor names the field once; it serves for reading (fill) and writing (store).

#include "zelvano/ui/options_page.h"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace zelvano::ui {

class OptionBindings {
public:
    // A check box and a 0/1 field.
    template <typename Access> void Check(QAbstractButton* box, Access access) {
        Add([box, access](const OptionsWorkingCopy& w) { box->setChecked(access(w) != 0); },
            [box, access](OptionsWorkingCopy& w) { access(w) = box->isChecked() ? 1 : 0; });
    }

    // A radio group: button i stands for values[i]. A value none of the buttons stands for
    // checks the button `fallback` (none when -1), and storing with no button checked keeps
    // the field as it is.
    template <typename Access, typename Value>
    void Radios(std::vector<QAbstractButton*> buttons, std::vector<Value> values, Access access, int fallback = -1) {
        Add(
            [buttons, values, access, fallback](const OptionsWorkingCopy& w) {
                int chosen = fallback;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    if (values[i] == access(w))
                        chosen = static_cast<int>(i);
                }
                CheckOnly(buttons, chosen);
            },
            [buttons, values, access](OptionsWorkingCopy& w) {
                for (std::size_t i = 0; i < buttons.size() && i < values.size(); ++i) {
                    if (buttons[i]->isChecked())
                        access(w) = values[i];
                }
            });
    }

    // A radio group whose buttons stand for 0, 1, 2 ...
    template <typename Access> void IndexRadios(std::vector<QAbstractButton*> buttons, Access access) {
        std::vector<std::uint32_t> values;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            values.push_back(static_cast<std::uint32_t>(i));
        Radios(std::move(buttons), std::move(values), access);
    }

    void Add(std::function<void(const OptionsWorkingCopy&)> fill, std::function<void(OptionsWorkingCopy&)> store) {
        fillers_.push_back(std::move(fill));
        storers_.push_back(std::move(store));
    }

    void Fill(const OptionsWorkingCopy& working) const {
        for (const auto& f : fillers_)
            f(working);
    }
    void Store(OptionsWorkingCopy& working) const {
        for (const auto& s : storers_)
            s(working);
    }

    // Gives every control that a label names (its buddy) the label's text as its
    // accessible name, and the parts of a compound control (its line edit, its list) the
    // same name, and every group box its title, so a screen reader and test tools find
    // each control by its label.
    static void NameControlsAfterLabels(QWidget* page);

    // Checks button `index` of an exclusive group and unchecks the others (none for -1).
    static void CheckOnly(const std::vector<QAbstractButton*>& buttons, int index);

private:
    std::vector<std::function<void(const OptionsWorkingCopy&)>> fillers_;
    std::vector<std::function<void(OptionsWorkingCopy&)>> storers_;
};

} // namespace zelvano::ui
