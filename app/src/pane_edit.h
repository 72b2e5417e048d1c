// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pane of the main window: a plain-text box that the PaneDocument reads and writes
// through the PaneTextBox interface. Qt separates lines with LF; the document sees CR.

#include "zelvano/app/pane_document.h"

#include <QPlainTextEdit>

namespace zelvano::app {

class PaneEdit : public QPlainTextEdit, public PaneTextBox {
    Q_OBJECT
public:
    explicit PaneEdit(QWidget* parent = nullptr);

    std::u16string Text() const override;
    PaneSelection Selection() const override;
    void SetText(std::u16string_view text) override;
    void SetSelection(std::size_t start, std::size_t end) override;
    std::size_t FirstVisibleLine() const override;
    void ScrollLines(std::ptrdiff_t lines) override;
    std::size_t WindowTextLength() const override;
    bool HasFocus() const override;

    void SetWrapWords(bool wrap);

signals:
    // A right-button press inside the box, before the box handles it.
    void RightButtonPressed(QPoint globalPosition);

private:
    void UpdateMinimumHeight();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// UTF-16 text with CR line breaks from a Qt text with LF line breaks, and back.
std::u16string PaneTextFromQt(const QString& text);
QString QtTextFromPane(std::u16string_view text);

} // namespace zelvano::app
