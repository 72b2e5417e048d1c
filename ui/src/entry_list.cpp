#include "entry_list.h"

#include "profile_editor_tab.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zelvano::ui {

const QString kTopToBottomArrow = QStringLiteral(" -> ");
const QString kBottomToTopArrow = QStringLiteral(" <- ");

// ---- EntryListModel ------------------------------------------------------------------------

EntryListModel::EntryListModel(int columns, QObject* parent) : QAbstractTableModel(parent), columns_(columns) {}

void EntryListModel::ShowPairs(const std::vector<core::TranslationPair>* pairs) {
    beginResetModel();
    pairs_ = pairs;
    ignoreTexts_ = nullptr;
    endResetModel();
}

void EntryListModel::ShowIgnoreTexts(const std::vector<core::IgnoreTextEntry>* entries) {
    beginResetModel();
    ignoreTexts_ = entries;
    pairs_ = nullptr;
    endResetModel();
}

void EntryListModel::SetHeaders(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    if (pairs_ != nullptr)
        return static_cast<int>(pairs_->size());
    if (ignoreTexts_ != nullptr)
        return static_cast<int>(ignoreTexts_->size());
    return 0;
}

int EntryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QString EntryListModel::CellText(int row, int column) const {
    const auto index = static_cast<std::size_t>(row);
    std::uint32_t directions = 0;
    if (pairs_ != nullptr) {
        const core::TranslationPair& pair = (*pairs_)[index];
        if (column == 0)
            return FromUtf16(pair.top);
        if (column == 3)
            return FromUtf16(pair.bottom);
        directions = pair.directions;
    } else {
        const core::IgnoreTextEntry& entry = (*ignoreTexts_)[index];
        if (column == 0)
            return FromUtf16(entry.text);
        directions = entry.directions;
    }
    if (column == 1)
        return (directions & core::kTopToBottomBit) != 0 ? kTopToBottomArrow : QString();
    return (directions & core::kBottomToTopBit) != 0 ? kBottomToTopArrow : QString();
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columns_)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && (index.column() == 1 || index.column() == 2))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size())
        return {};
    if (role == Qt::DisplayRole)
        return headers_[section];
    if (role == Qt::TextAlignmentRole && (section == 1 || section == 2))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- EntryListView -------------------------------------------------------------------------

EntryListView::EntryListView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Every row has the height of one line: the view never measures rows, which keeps a
    // list of thousands of rows as quick as a short one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
}

void EntryListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
        emit NavigationKey(event->key());
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Space:
    case Qt::Key_Select:
        // Keys that would move the highlight by themselves.
        event->accept();
        return;
    default:
        // Escape, Enter and the rest belong to the dialog.
        QWidget::keyPressEvent(event);
    }
}

void EntryListView::keyboardSearch(const QString& /*search*/) {}

void EntryListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton))
        emit RowPressed(index.row());
    event->accept();
}

void EntryListView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void EntryListView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

} // namespace zelvano::ui
