// SPDX-License-Identifier: GPL-3.0-or-later
#include "pane_edit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace zelvano::app {

std::u16string PaneTextFromQt(const QString& text) {
    std::u16string out = text.toStdU16String();
    std::replace(out.begin(), out.end(), u'\n', u'\r');
    return out;
}

QString QtTextFromPane(std::u16string_view text) {
    QString out = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    // CR LF is one line break; a lone CR is one too.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

PaneEdit::PaneEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    UpdateMinimumHeight();
}

void PaneEdit::UpdateMinimumHeight() {
    // However small the window, a pane shows two lines of its font.
    const int margins = 2 * (frameWidth() + static_cast<int>(std::ceil(document()->documentMargin())));
    setMinimumHeight(2 * fontMetrics().lineSpacing() + margins);
}

void PaneEdit::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateMinimumHeight();
}

std::u16string PaneEdit::Text() const {
    return PaneTextFromQt(toPlainText());
}

PaneSelection PaneEdit::Selection() const {
    const QTextCursor cursor = textCursor();
    return {static_cast<std::size_t>(cursor.selectionStart()), static_cast<std::size_t>(cursor.selectionEnd())};
}

void PaneEdit::SetText(std::u16string_view text) {
    // setPlainText forgets the undo history and reports the change before it returns.
    setPlainText(QtTextFromPane(text));
}

void PaneEdit::SetSelection(std::size_t start, std::size_t end) {
    QTextCursor cursor(document());
    const int last = document()->characterCount() - 1;
    const int from = static_cast<int>(std::min<std::size_t>(start, static_cast<std::size_t>(last)));
    const int to = static_cast<int>(std::min<std::size_t>(end, static_cast<std::size_t>(last)));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

std::size_t PaneEdit::FirstVisibleLine() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

void PaneEdit::ScrollLines(std::ptrdiff_t lines) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + static_cast<int>(lines));
}

std::size_t PaneEdit::WindowTextLength() const {
    return app::WindowTextLength(Text());
}

bool PaneEdit::HasFocus() const {
    return hasFocus();
}

void PaneEdit::SetWrapWords(bool wrap) {
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void PaneEdit::keyPressEvent(QKeyEvent* event) {
    // Qt binds Redo to Ctrl+Shift+Z on Linux; the Edit menu offers Ctrl+Y, so both redo.
    if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        redo();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PaneEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        emit RightButtonPressed(event->globalPosition().toPoint());
    }
    QPlainTextEdit::mousePressEvent(event);
}

void PaneEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The window's own pane menu replaces the box's menu; a keyboard request (the menu
    // key) opens it at the caret.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        emit RightButtonPressed(mapToGlobal(cursorRect().bottomLeft()));
    }
    event->accept();
}

} // namespace zelvano::app
