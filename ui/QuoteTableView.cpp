// The quote list's view: its look (rows, columns, widths), the header's sort and widths kept in
// the settings, the visible rows, the fade of what is in view, and the requests for a menu.
#include "ui/QuoteTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "core/NumberText.h"
#include "ui/QuoteDelegate.h"
#include "ui/QuoteSortModel.h"
#include "ui/QuoteTableModel.h"

namespace {

// A user's widths are written this long after the last drag, not at every pixel of it.
constexpr int kSaveWidthsDelayMs = 500;

}  // namespace

QuoteTableView::QuoteTableView(QuoteTableModel& model, QWidget* parent)
    : QTableView(parent),
      model_(model),
      sortModel_(new QuoteSortModel(model, this)),
      delegate_(new QuoteDelegate(this)) {
    setObjectName(QStringLiteral("quoteList"));
    setModel(sortModel_);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QuoteTableModel::kNameColumn, QHeaderView::Stretch);
    for (int c = QuoteTableModel::kPercentColumn; c < QuoteTableModel::kColumnCount; ++c) {
        columns->setSectionResizeMode(c, QHeaderView::Interactive);
    }
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignCenter);

    const HeaderState saved = ReadHeaderState(kQuoteListColumnsSetting, kQuoteListSortSetting,
                                              QuoteTableModel::kColumnCount);
    userWidths_.assign(QuoteTableModel::kColumnCount, 0);
    for (std::size_t c = 1; c < userWidths_.size() && c < saved.widths.size(); ++c) {
        userWidths_[c] = saved.widths[c];
    }
    ApplyFont();
    if (QuoteSortModel::IsSortable(saved.sort.column)) {
        sort_ = saved.sort;
    }
    sortModel_->sort(sort_.column, sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    columns->setSortIndicator(sort_.column,
                              sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);

    connect(columns, &QHeaderView::sectionClicked, this, &QuoteTableView::OnHeaderClicked);
    connect(columns, &QHeaderView::sectionResized, this, &QuoteTableView::OnSectionResized);
    connect(&model_, &QuoteTableModel::FadeTickDue, this, &QuoteTableView::OnFadeTickDue);

    visibleRowsTimer_.setSingleShot(true);
    visibleRowsTimer_.setInterval(0);
    connect(&visibleRowsTimer_, &QTimer::timeout, this, &QuoteTableView::VisibleRowsChanged);
    saveWidthsTimer_.setSingleShot(true);
    saveWidthsTimer_.setInterval(kSaveWidthsDelayMs);
    connect(&saveWidthsTimer_, &QTimer::timeout, this, &QuoteTableView::SaveWidths);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QuoteTableView::ScheduleVisibleRowsChanged);
    connect(sortModel_, &QAbstractItemModel::layoutChanged, this,
            &QuoteTableView::ScheduleVisibleRowsChanged);
    connect(sortModel_, &QAbstractItemModel::modelReset, this,
            &QuoteTableView::ScheduleVisibleRowsChanged);
    connect(sortModel_, &QAbstractItemModel::rowsInserted, this,
            &QuoteTableView::ScheduleVisibleRowsChanged);
    connect(sortModel_, &QAbstractItemModel::rowsRemoved, this,
            &QuoteTableView::ScheduleVisibleRowsChanged);
}

QuoteTableView::~QuoteTableView() {
    if (saveWidthsTimer_.isActive()) {
        SaveWidths();
    }
}

void QuoteTableView::ApplyFont() {
    // Rows of one height: the font's line and a little room above and below.
    const int line = fontMetrics().height();
    const int rowHeight = line + std::max(4, line / 4);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    ApplyWidths();
}

void QuoteTableView::ApplyWidths() {
    // The widest texts the columns are expected to show, in this locale's separators.
    const QFontMetrics metrics = fontMetrics();
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const QString percent = QString::fromUtf16(FormatNumber(-10.0, kShowZero | kShowPlus, 2));
    const QString last = QString::fromUtf16(FormatNumber(10000.0, kShowZero, 3));
    const int measured[QuoteTableModel::kColumnCount] = {
        0, metrics.horizontalAdvance(percent) + margins,
        QuoteDelegate::TrendColumnWidth(metrics.height()),
        metrics.horizontalAdvance(last) + margins};
    // A header left to its own minimum widens a narrow column (the trend) itself when the font
    // grows, which OnSectionResized would keep as the user's width.
    horizontalHeader()->setMinimumSectionSize(1);
    applyingWidths_ = true;
    for (int c = QuoteTableModel::kPercentColumn; c < QuoteTableModel::kColumnCount; ++c) {
        const int user = userWidths_[static_cast<std::size_t>(c)];
        const int width =
            user > 0 ? user : std::max(measured[c], horizontalHeader()->sectionSizeHint(c));
        setColumnWidth(c, width);
    }
    applyingWidths_ = false;
}

void QuoteTableView::OnSectionResized(int column, int /*oldWidth*/, int newWidth) {
    // The name column follows the others; only what the user drags is kept.
    if (applyingWidths_ || column <= QuoteTableModel::kNameColumn ||
        column >= QuoteTableModel::kColumnCount) {
        return;
    }
    userWidths_[static_cast<std::size_t>(column)] = std::clamp(newWidth, 0, kMaxColumnWidth);
    saveWidthsTimer_.start();
    ScheduleVisibleRowsChanged();
}

void QuoteTableView::SaveWidths() {
    saveWidthsTimer_.stop();
    WriteColumnWidths(kQuoteListColumnsSetting, userWidths_);
}

void QuoteTableView::SetSort(SortState sort) {
    if (sort.column >= 0 && !QuoteSortModel::IsSortable(sort.column)) {
        return;
    }
    if (sort.column < 0) {
        sort = SortState{};
    }
    sort_ = sort;
    const Qt::SortOrder order = sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortModel_->sort(sort.column, order);
    horizontalHeader()->setSortIndicator(sort.column, order);
    WriteSortState(kQuoteListSortSetting, sort_);
    ScheduleVisibleRowsChanged();
}

void QuoteTableView::OnHeaderClicked(int column) {
    if (!QuoteSortModel::IsSortable(column)) {
        // The header moved its mark to the clicked column: it goes back to the sort shown.
        horizontalHeader()->setSortIndicator(
            sort_.column, sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    // A new column sorts up, the same column again the other way.
    SetSort(SortState{column, column == sort_.column && !sort_.descending});
}

void QuoteTableView::OnFadeTickDue() {
    const RowRange visible = VisibleRows();
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(visible.end - visible.first));
    for (int row = visible.first; row < visible.end; ++row) {
        rows.push_back(SourceRow(row));
    }
    model_.FadeTick(rows);
}

void QuoteTableView::ScheduleVisibleRowsChanged() {
    if (!visibleRowsTimer_.isActive()) {
        visibleRowsTimer_.start();
    }
}

RowRange QuoteTableView::VisibleRows() const {
    const int rows = sortModel_->rowCount();
    int first = rowAt(0);
    if (rows == 0 || first < 0) {
        return {};
    }
    if (rowViewportPosition(first) < 0) {
        ++first;  // cut at the top
    }
    const int height = viewport()->height();
    int end = first;
    while (end < rows && rowViewportPosition(end) + rowHeight(end) <= height) {
        ++end;
    }
    return {first, std::max(first, end)};
}

int QuoteTableView::SourceRow(int viewRow) const {
    if (viewRow < 0 || viewRow >= sortModel_->rowCount()) {
        return -1;
    }
    return sortModel_->mapToSource(sortModel_->index(viewRow, 0)).row();
}

Instrument* QuoteTableView::RowInstrument(int viewRow) const {
    return model_.InstrumentAt(SourceRow(viewRow));
}

Instrument* QuoteTableView::InstrumentOf(const QModelIndex& index) const {
    return index.isValid() ? RowInstrument(index.row()) : nullptr;
}

Instrument* QuoteTableView::SelectedInstrument() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : InstrumentOf(rows.first());
}

void QuoteTableView::RequestMenuForCurrent() {
    const QModelIndex current = currentIndex();
    Instrument* instrument = InstrumentOf(current);
    if (instrument == nullptr) {
        return;
    }
    const QRect row = visualRect(sortModel_->index(current.row(), QuoteTableModel::kNameColumn));
    emit InstrumentMenuRequested(instrument,
                                 viewport()->mapToGlobal(row.bottomLeft() + QPoint(0, 1)));
}

void QuoteTableView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool menuKey =
        (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter ||
                                         key == Qt::Key_Space || key == Qt::Key_Menu)) ||
        (modifiers == Qt::ShiftModifier && key == Qt::Key_F10);
    menuKeyHandled_ = key == Qt::Key_Menu && menuKey;
    if (menuKey) {
        event->accept();
        RequestMenuForCurrent();
        return;
    }
    QTableView::keyPressEvent(event);
}

void QuoteTableView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() != QContextMenuEvent::Mouse) {
        event->accept();
        // The Menu key's own press asked already; a platform that follows it with a context
        // menu event asks once only.
        if (menuKeyHandled_) {
            menuKeyHandled_ = false;
        } else {
            RequestMenuForCurrent();
        }
        return;
    }
    // A click's menu event comes through the viewport, in its coordinates.
    const QModelIndex at = indexAt(event->pos());
    Instrument* instrument = InstrumentOf(at);
    if (instrument == nullptr) {
        event->ignore();
        return;
    }
    event->accept();
    setCurrentIndex(at);
    emit InstrumentMenuRequested(instrument, event->globalPos());
}

void QuoteTableView::mousePressEvent(QMouseEvent* event) {
    pressed_ =
        event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QTableView::mousePressEvent(event);
}

void QuoteTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && at.isValid() && pressed_.isValid() &&
                       at.row() == pressed_.row();
    const QPoint global = event->globalPosition().toPoint();
    pressed_ = QModelIndex();
    QTableView::mouseReleaseEvent(event);
    // After the view has handled the release: the menu runs a loop of its own.
    if (click) {
        if (Instrument* instrument = InstrumentOf(at)) {
            emit InstrumentMenuRequested(instrument, global);
        }
    }
}

void QuoteTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ScheduleVisibleRowsChanged();
}

void QuoteTableView::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    ScheduleVisibleRowsChanged();
}

void QuoteTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        ApplyFont();
        ScheduleVisibleRowsChanged();
    }
}
