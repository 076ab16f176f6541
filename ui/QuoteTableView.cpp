// The quote list's view: its look (rows, columns, widths), the header's menu of columns, the
// columns, order, widths and sort kept in the settings, the visible rows, the fade of what is in
// view, and the requests for a menu.
#include "ui/QuoteTableView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "core/NumberText.h"
#include "ui/QuoteColumns.h"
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
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // More columns than the window has room for scroll sideways; the name column gives way first.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    columns->setSectionsMovable(true);
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignCenter);
    columns->setContextMenuPolicy(Qt::CustomContextMenu);

    const HeaderState saved = ReadHeaderState(kQuoteListColumnsSetting, kQuoteListSortSetting,
                                              QuoteTableModel::kColumnCount);
    userWidths_.assign(QuoteTableModel::kColumnCount, 0);
    LoadLayout();
    if (QuoteSortModel::IsSortable(saved.sort.column)) {
        sort_ = saved.sort;
    }
    sortModel_->sort(sort_.column, sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    columns->setSortIndicator(sort_.column,
                              sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder);

    connect(columns, &QHeaderView::sectionClicked, this, &QuoteTableView::OnHeaderClicked);
    connect(columns, &QHeaderView::sectionResized, this, &QuoteTableView::OnSectionResized);
    connect(columns, &QHeaderView::sectionMoved, this, [this] {
        if (applyingWidths_) {
            return;
        }
        saveWidthsTimer_.start();
        ScheduleVisibleRowsChanged();
    });
    connect(columns, &QHeaderView::customContextMenuRequested, this,
            &QuoteTableView::OnHeaderMenuRequested);
    // Each list its own columns: a refill may bring another title.
    connect(&model_, &QuoteTableModel::Refilled, this, &QuoteTableView::LoadLayout);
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
    auto measure = [&](const char16_t* text) {
        return metrics.horizontalAdvance(QString::fromUtf16(text)) + margins;
    };
    const int percent = measure(FormatNumber(-10.0, kShowZero | kShowPlus, 2));
    const int price = measure(FormatNumber(10000.0, kShowZero, 3));
    const int large = measure(FormatNumber(1.0e9, kShowZero, 0));
    // A header left to its own minimum widens a narrow column (the trend) itself when the font
    // grows, which OnSectionResized would keep as the user's width.
    horizontalHeader()->setMinimumSectionSize(1);
    applyingWidths_ = true;
    for (int c = QuoteTableModel::kPercentColumn; c < QuoteTableModel::kColumnCount; ++c) {
        int measured = price;
        switch (c) {
            case kColumnPercent:
                measured = percent;
                break;
            case kColumnTrend:
                measured = QuoteDelegate::TrendColumnWidth(metrics.height());
                break;
            case kColumnCode:
                measured = measure(u"11ABCDEF");
                break;
            case kColumnTime:
                measured = measure(u"00:00:00");
                break;
            case kColumnPriceDate:
                measured = measure(u"31/12/05");
                break;
            case kColumnPhase:
                measured = measure(u"Asta di chiusura");
                break;
            case kColumnVolume:
            case kColumnTurnover:
            case kColumnMarketValue:
            case kColumnProfit:
            case kColumnDayChange:
                measured = large;
                break;
            default:
                break;
        }
        const int user = userWidths_[static_cast<std::size_t>(c)];
        // The trend's header is one space: its picture decides. The others show their header.
        const int header = c == kColumnTrend ? 0 : horizontalHeader()->sectionSizeHint(c);
        setColumnWidth(c, user > 0 ? user : std::max(measured, header));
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
    // Before the first refill the list has no title, and nothing of its own to keep.
    if (!layoutLoaded_ || layoutName_ == kQuoteListLayoutSetting) {
        return;
    }
    std::vector<LayoutColumn> layout;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (IsQuoteColumn(column) && !header->isSectionHidden(column)) {
            const int width =
                column == kColumnName ? 0 : userWidths_[static_cast<std::size_t>(column)];
            layout.push_back(LayoutColumn{std::string(kQuoteColumns[column].key), width});
        }
    }
    // A settings file that can't be written keeps the layout for this run only.
    WriteLayoutText(layoutName_, FormatColumnLayout(layout));
}

void QuoteTableView::LoadLayout() {
    const std::u16string name = LayoutSettingName(model_.Title().toStdU16String());
    if (layoutLoaded_ && name == layoutName_) {
        return;
    }
    if (saveWidthsTimer_.isActive()) {
        SaveWidths();
    }
    layoutName_ = name;
    layoutLoaded_ = true;
    std::vector<LayoutColumn> columns;
    if (const auto read = ParseColumnLayout(ReadLayoutText(name))) {
        columns = *read;
    } else {
        // No layout of its own: the four of old, with the widths kept before lists had their
        // own columns.
        const std::vector<int> old =
            ReadHeaderState(kQuoteListColumnsSetting, kQuoteListSortSetting, 0).widths;
        for (int column : kDefaultColumns) {
            const auto c = static_cast<std::size_t>(column);
            columns.push_back(LayoutColumn{std::string(kQuoteColumns[column].key),
                                           c > 0 && c < old.size() ? old[c] : 0});
        }
    }
    ApplyLayout(columns);
}

void QuoteTableView::ApplyLayout(const std::vector<LayoutColumn>& columns) {
    QHeaderView* header = horizontalHeader();
    std::vector<int> order;
    userWidths_.assign(QuoteTableModel::kColumnCount, 0);
    for (const LayoutColumn& entry : columns) {
        // A key this program does not know (a later version's column) is passed over.
        const int column = QuoteColumnOfKey(entry.key);
        if (column >= 0) {
            order.push_back(column);
            userWidths_[static_cast<std::size_t>(column)] =
                column == kColumnName ? 0 : std::clamp(entry.width, 0, kMaxColumnWidth);
        }
    }
    if (order.empty()) {
        // Nothing this program knows: the four of old.
        order.assign(std::begin(kDefaultColumns), std::end(kDefaultColumns));
    }
    if (std::find(order.begin(), order.end(), kColumnName) == order.end()) {
        order.insert(order.begin(), kColumnName);  // the name always shows
    }
    // Moving and hiding are no user's drag: nothing is kept for them.
    applyingWidths_ = true;
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        const int column = order[static_cast<std::size_t>(visual)];
        header->moveSection(header->visualIndex(column), visual);
    }
    for (int c = 0; c < QuoteTableModel::kColumnCount; ++c) {
        header->setSectionHidden(c, std::find(order.begin(), order.end(), c) == order.end());
    }
    applyingWidths_ = false;
    ApplyFont();
    ScheduleVisibleRowsChanged();
}

std::vector<int> QuoteTableView::ShownColumns() const {
    std::vector<int> shown;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) {
            shown.push_back(column);
        }
    }
    return shown;
}

void QuoteTableView::SetColumnShown(int column, bool shown) {
    if (!IsQuoteColumn(column) || column == kColumnName ||
        horizontalHeader()->isSectionHidden(column) != shown) {
        return;
    }
    applyingWidths_ = true;
    horizontalHeader()->setSectionHidden(column, !shown);
    applyingWidths_ = false;
    if (shown) {
        ApplyWidths();
    }
    saveWidthsTimer_.start();
    ScheduleVisibleRowsChanged();
    emit ColumnsChanged();
}

bool QuoteTableView::NeedsAllValues() const {
    for (int column : ShownColumns()) {
        if (!kQuoteColumns[column].fromRowSubscription) {
            return true;
        }
    }
    return false;
}

void QuoteTableView::OnHeaderMenuRequested(const QPoint& pos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("quoteColumnsMenu"));
    for (int c = 0; c < QuoteTableModel::kColumnCount; ++c) {
        if (c == kColumnName) {
            continue;
        }
        const std::u16string_view label = kQuoteColumns[c].label;
        QAction* item =
            menu.addAction(QString::fromUtf16(label.data(), static_cast<qsizetype>(label.size())));
        item->setCheckable(true);
        item->setChecked(!horizontalHeader()->isSectionHidden(c));
        connect(item, &QAction::toggled, this, [this, c](bool on) { SetColumnShown(c, on); });
    }
    menu.exec(horizontalHeader()->viewport()->mapToGlobal(pos));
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

std::vector<ExportRow> QuoteTableView::ShownTexts(bool selectedOnly) const {
    const std::vector<int> columns = ShownColumns();
    std::vector<ExportRow> rows;
    ExportRow header;
    for (int column : columns) {
        // The name's header is the list's title and the trend's a space: their labels say more.
        const std::u16string_view label = kQuoteColumns[column].label;
        const std::u16string_view text =
            column == kColumnName || column == kColumnTrend ? label : kQuoteColumns[column].header;
        header.emplace_back(text);
    }
    rows.push_back(std::move(header));
    const QItemSelectionModel* selection = selectionModel();
    for (int row = 0; row < sortModel_->rowCount(); ++row) {
        if (selectedOnly && !selection->isRowSelected(row, QModelIndex())) {
            continue;
        }
        ExportRow line;
        for (int column : columns) {
            line.push_back(sortModel_->index(row, column).data().toString().toStdU16String());
        }
        rows.push_back(std::move(line));
    }
    return rows;
}

void QuoteTableView::CopySelection() const {
    const std::vector<ExportRow> rows = ShownTexts(true);
    if (rows.size() < 2) {
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(TabSeparatedText(rows)));
}

bool QuoteTableView::WriteCsv(const QString& path) const {
    const std::u16string text = CsvText(ShownTexts(false), CsvSeparatorFor(DecimalSeparator[0]));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The mark tells spreadsheets the text is UTF-8 ("Qtà", accented names).
    file.write("\xEF\xBB\xBF");
    file.write(QString::fromStdU16String(text).toUtf8());
    return file.commit();
}

void QuoteTableView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        CopySelection();
        return;
    }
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
    // Ctrl and Shift with a click choose rows: no menu then.
    const bool choosing =
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != Qt::NoModifier;
    const bool click = event->button() == Qt::LeftButton && at.isValid() && pressed_.isValid() &&
                       at.row() == pressed_.row() && !choosing;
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
