#pragma once
// The list of a profile editor list tab: a model that shows the working profile's own
// rows as list columns, and a view whose highlight only the tab moves.

#include "zelvano/core/profile.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <vector>

namespace zelvano::ui {

// The direction columns' texts, in the headers and the cells.
extern const QString kTopToBottomArrow;
extern const QString kBottomToTopArrow;

// The rows of a translation table or an ignore-text list, as list columns: the strings,
// then " -> " and " <- " where the directions say so.
class EntryListModel : public QAbstractTableModel {
public:
    EntryListModel(int columns, QObject* parent);

    void ShowPairs(const std::vector<core::TranslationPair>* pairs);
    void ShowIgnoreTexts(const std::vector<core::IgnoreTextEntry>* entries);
    // Header texts by column.
    void SetHeaders(const QStringList& headers);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString CellText(int row, int column) const;

    int columns_;
    const std::vector<core::TranslationPair>* pairs_ = nullptr;
    const std::vector<core::IgnoreTextEntry>* ignoreTexts_ = nullptr;
    QStringList headers_;
};

// A report list whose highlight only its owner moves: navigation keys and presses on a row
// are handed to the owner, which keeps its own selection index and marks the row.
class EntryListView : public QTableView {
    Q_OBJECT
public:
    explicit EntryListView(QWidget* parent);

signals:
    // Page Up, Page Down, Home, End, Up or Down.
    void NavigationKey(int key);
    // A left or right press on a row.
    void RowPressed(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace zelvano::ui
