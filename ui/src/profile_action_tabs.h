// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four action tabs of the profile editor: they gather input, then call profile export
// or import or send the page a request.

#include "profile_editor_tab.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;

namespace zelvano::ui {

class ExportImportTab : public ProfileEditorTab {
    Q_OBJECT
public:
    explicit ExportImportTab(QWidget* parent);

    void RunTextsStep() override;

    const QString& KeptPath() const { return keptPath_; }
    QLineEdit& PathBox() { return *path_; }

    // The file chooser behind "...", set up and not yet shown.
    static void SetUpFileDialog(QFileDialog& dialog);

private:
    void Browse();
    void ExportProfile();
    void ImportProfile();
    void Tell(bool error, int textId, const char* fallback);

    QLineEdit* path_ = nullptr;
    QCheckBox* unicode_ = nullptr;
    QString keptPath_;
};

class CopyProfileTab : public ProfileEditorTab {
    Q_OBJECT
public:
    explicit CopyProfileTab(QWidget* parent);

    void RunTextsStep() override;

private:
    void Copy();

    QComboBox* source_ = nullptr;
    QComboBox* target_ = nullptr;
    std::size_t sourceSlot_ = 0;
    std::size_t targetSlot_ = 0;
    bool refilling_ = false;
};

class NameTab : public ProfileEditorTab {
    Q_OBJECT
public:
    explicit NameTab(QWidget* parent);

    void Load() override;
    void RunTextsStep() override;

private:
    void Set();

    QLineEdit* name_ = nullptr;
    QLineEdit* top_ = nullptr;
    QLineEdit* bottom_ = nullptr;
};

class ResetTab : public ProfileEditorTab {
    Q_OBJECT
public:
    explicit ResetTab(QWidget* parent);

private:
    void Reset();

    QCheckBox* translation_ = nullptr;
    QCheckBox* markers_ = nullptr;
    QCheckBox* ignoreText_ = nullptr;
    QCheckBox* name_ = nullptr;
};

} // namespace zelvano::ui
