// The Qt back-end of the report list: a QTreeWidget without root decoration and with uniform row
// heights fills the list window's widget. The front end keeps the texts; the view mirrors them.
//
// Painting asks the parent at every stage, as the device's list does: the control's pre-paint
// and post-paint around the view's paint event, the item stages around each row (drawRow), the
// sub-item stages around each cell (the delegate). Contexts handed to the parent draw on the
// view's painter in the list's coordinates (the header included), the same coordinates as the
// sub-item rectangles, hit tests and taps.
//
// Geometry is computed from the list's size, the header's height and the one row height rather
// than read from the view's layout, which Qt defers while a widget is hidden (the program places
// and measures its lists before it shows them).
//
// Set-text is cheap: the item's text changes without the model's per-cell notification (which
// would have Qt find, record and lay out every cell anew); the cell's rectangle joins the list's
// one pending region instead, and so does an InvalidateRect of the list (the fading). The region
// goes to the viewport at most once per kRepaintIntervalMs: at once when the last repaint is that
// old, else when it will be. With redraw off the view's updates are switched off altogether.
//
// Keys: Enter, Space, the Menu key and Shift+F10 ask the parent for the current row's menu
// (NM_RETURN); a right click is a tap. The focused list frames its current row.
#include "platform/qt/QtReportList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/PaintBackend.h"
#include "platform/ReportListBackend.h"
#include "platform/qt/QtPaint.h"
#include "platform/qt/QtWindowBackend.h"

namespace platform {

namespace {

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ToQColor(Colour c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Black or white, whichever reads better on colour (by relative luminance: black from 0.18 on,
// where both contrast alike).
QColor TextColourOn(const QColor& colour) {
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
                             0.0722 * channel(colour.blueF());
    return luminance >= 0.18 ? QColor(Qt::black) : QColor(Qt::white);
}

Qt::Alignment AlignmentOf(ColumnFormat format) {
    switch (format) {
        case ColumnFormat::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case ColumnFormat::Centre:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case ColumnFormat::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

class ReportView;

class CellDelegate final : public QStyledItemDelegate {
public:
    explicit CellDelegate(ReportView* view);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    ReportView* view_;
};

class ReportView final : public QTreeWidget {
public:
    ReportView(WindowHandle list, QWidget* container, bool headers)
        : QTreeWidget(container), list_(list) {
        setFrameShape(QFrame::NoFrame);
        setRootIsDecorated(false);
        setIndentation(0);
        setUniformRowHeights(true);
        setItemsExpandable(false);
        setSortingEnabled(false);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        // The program's column widths fill the pocket screen's width to the pixel; a horizontal
        // bar beside the vertical one would cost a row for a few pixels.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setColumnCount(0);
        header()->setStretchLastSection(false);
        header()->setSectionsMovable(false);
        header()->setSectionsClickable(false);
        header()->setMinimumSectionSize(0);
        header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header()->setHidden(!headers);
        setItemDelegate(new CellDelegate(this));
        SetBackground(0xFFFFFF);
        flush_.setSingleShot(true);
        connect(&flush_, &QTimer::timeout, this, [this] { Flush(); });
        sinceFlush_.start();
        connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
            reportlist::NotifyColumn(list_, LVN_COLUMNCLICK, column, 0);
        });
        connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
            if (column != stretch_) {
                if (headerPressed_) {
                    resized_.insert(column);
                }
                Restretch();
            }
        });
        header()->viewport()->installEventFilter(this);
        container->installEventFilter(this);
        setGeometry(container->rect());
        show();
    }

    WindowHandle List() const { return list_; }

    int RowHeight() const {
        int height = QFontMetrics(font()).height() + 4;
        if (checkBoxes_) {
            height = std::max(height, style()->pixelMetric(QStyle::PM_IndicatorHeight) + 2);
        }
        return height;
    }
    int HeaderHeight() const { return header()->isHidden() ? 0 : header()->sizeHint().height(); }
    // The container's size: the view follows it only once Qt lays it out.
    int ViewportHeight() const { return std::max(0, parentWidget()->height() - HeaderHeight()); }
    // Where the rows' area starts in the list's coordinates.
    QPoint Offset() const { return QPoint(0, HeaderHeight()); }

    int Top() const { return verticalScrollBar()->value(); }
    int Page() const { return ViewportHeight() / RowHeight(); }

    Rect CellRect(int row, int column) const {
        const int top = HeaderHeight() + (row - Top()) * RowHeight();
        const int left = header()->sectionViewportPosition(column);
        return Rect{left, top, left + header()->sectionSize(column), top + RowHeight()};
    }
    Rect RowRect(int row) const {
        const int top = HeaderHeight() + (row - Top()) * RowHeight();
        const int left = -horizontalScrollBar()->value();
        return Rect{left, top, left + header()->length(), top + RowHeight()};
    }
    HitTestResult HitTest(Point point) const {
        const int y = point.y - HeaderHeight();
        if (y < 0 || y >= ViewportHeight() || point.x < 0) {
            return {};
        }
        const int row = Top() + y / RowHeight();
        const int column = header()->logicalIndexAt(point.x);
        if (row >= topLevelItemCount() || column < 0) {
            return {};
        }
        return {row, column};
    }

    // The rows' texts are drawn in the colour the parent chose (black unless it changes it);
    // the list's own texts and marks follow the background, whatever the desktop's palette.
    void SetBackground(Colour colour) {
        background_ = colour;
        const QColor base = ToQColor(colour);
        QPalette p = palette();
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, base);
        p.setColor(QPalette::Text, TextColourOn(base));
        setPalette(p);
        viewport()->update();
    }

    // Part of the rows' area (in the list's coordinates) to be repainted with the next flush.
    void MarkDirty(const QRect& listRect) {
        const QRect area = listRect.translated(-Offset()) & viewport()->rect();
        if (area.isEmpty()) {
            return;
        }
        pending_ |= area;
        if (!flush_.isActive()) {
            const qint64 since = sinceFlush_.elapsed();
            flush_.start(static_cast<int>(std::max<qint64>(0, kRepaintIntervalMs - since)));
        }
    }

    void SetStretch(int column) {
        stretch_ = column;
        ApplyResizeModes();
    }
    void ApplyResizeModes() {
        for (int c = 0; c < header()->count(); ++c) {
            header()->setSectionResizeMode(
                c, c == stretch_ ? QHeaderView::Fixed : QHeaderView::Interactive);
        }
        Restretch();
    }
    // The stretching column takes what the others leave of the list's width (computed from the
    // list's own size, as the rest of the geometry: Qt's layout may be pending).
    void Restretch() {
        if (stretch_ < 0 || stretch_ >= header()->count() || restretching_) {
            return;
        }
        int others = 0;
        for (int c = 0; c < header()->count(); ++c) {
            others += c == stretch_ ? 0 : header()->sectionSize(c);
        }
        int width = parentWidget()->width();
        if (verticalScrollBar()->isVisible() || topLevelItemCount() > Page()) {
            width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        }
        restretching_ = true;
        header()->resizeSection(stretch_, std::max(0, width - others));
        restretching_ = false;
    }
    int TextWidth(std::u16string_view text) const {
        const QString t = ToQString(text);
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        const int cell = QFontMetrics(font()).horizontalAdvance(t) + 2 * margin + 2;
        // No room is kept for a sort mark: it shows on one column at a time, whose cells' texts
        // are wider than its header's anyway; at the pocket width the name needs the room more.
        const int head = QFontMetrics(header()->font()).horizontalAdvance(t) +
                         2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 2;
        return std::max(cell, head);
    }
    Colour Background() const { return background_; }

    void SetFormat(int column, ColumnFormat format) {
        if (static_cast<std::size_t>(column) >= formats_.size()) {
            formats_.resize(static_cast<std::size_t>(column) + 1, ColumnFormat::Left);
        }
        formats_[static_cast<std::size_t>(column)] = format;
    }
    ColumnFormat FormatOf(int column) const {
        return static_cast<std::size_t>(column) < formats_.size()
                   ? formats_[static_cast<std::size_t>(column)]
                   : ColumnFormat::Left;
    }

    bool CheckBoxes() const { return checkBoxes_; }
    void SetCheckBoxes(bool on) {
        checkBoxes_ = on;
        for (int row = 0; row < topLevelItemCount(); ++row) {
            MarkCheckable(topLevelItem(row));
        }
        doItemsLayout();
    }
    void MarkCheckable(QTreeWidgetItem* item) const {
        if (checkBoxes_) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            if (!item->data(0, Qt::CheckStateRole).isValid()) {
                item->setCheckState(0, Qt::Unchecked);
            }
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }

    // One cell, between its sub-item stages.
    // option: initialised for the cell by the delegate.
    void PaintCell(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const {
        CustomDrawNotify cell = rowNotify_;
        cell.drawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        cell.subItem = index.column();
        cell.rect = CellRect(index.row(), index.column());
        LResult answer = CDRF_DODEFAULT;
        if ((rowAnswer_ & CDRF_NOTIFYSUBITEMDRAW) != 0) {
            answer = Notify(painter, cell);
        }
        if ((answer & CDRF_SKIPDEFAULT) == 0) {
            QStyleOptionViewItem opt = option;
            opt.displayAlignment = AlignmentOf(FormatOf(index.column()));
            opt.backgroundBrush = QBrush(ToQColor(cell.textBackground));
            opt.palette.setColor(QPalette::Text, ToQColor(cell.textColour));
            opt.state &= ~QStyle::State_HasFocus;
            // A colour the parent chose for the cell shows even on the selected row.
            if (cell.textBackground != background_) {
                opt.state &= ~QStyle::State_Selected;
            }
            // The selected row's text reads on the selection colour of the palette it is
            // painted with (the desktop's, whatever it pairs with it).
            if ((opt.state & QStyle::State_Selected) != 0) {
                const QPalette::ColorGroup group =
                    (opt.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
                opt.palette.setColor(group, QPalette::HighlightedText,
                                     TextColourOn(opt.palette.color(group, QPalette::Highlight)));
            }
            style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, this);
        }
        if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) {
            cell.drawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
            Notify(painter, cell);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            Restretch();
        }
        if (watched == header()->viewport()) {
            if (event->type() == QEvent::MouseButtonPress) {
                headerPressed_ = true;
                resized_.clear();
            } else if (event->type() == QEvent::MouseButtonRelease) {
                headerPressed_ = false;
                const std::set<int> resized = std::move(resized_);
                resized_.clear();
                for (int column : resized) {
                    reportlist::NotifyColumn(list_, HDN_ENDTRACK, column,
                                             header()->sectionSize(column));
                }
            }
        }
        return QTreeWidget::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
            key == Qt::Key_Menu || (key == Qt::Key_F10 && shift)) {
            event->accept();
            const int row = currentIndex().isValid() ? currentIndex().row() : -1;
            if (row >= 0) {
                scrollTo(currentIndex());  // the menu's point is then on the screen
            }
            reportlist::NotifyReturn(list_, row);
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // A right click is the desktop's tap for a menu; the keyboard's came as a key.
        if (event->reason() == QContextMenuEvent::Mouse) {
            const QPoint point = event->pos() + Offset() - viewport()->pos();
            reportlist::NotifyClick(list_, Point{point.x(), point.y() + viewport()->y()});
        }
        event->accept();
    }

    void paintEvent(QPaintEvent* event) override {
        CustomDrawNotify control;
        control.drawStage = CDDS_PREPAINT;
        control.rect = ClientArea();
        control.textBackground = background_;
        {
            QPainter painter(viewport());
            controlAnswer_ = Notify(&painter, control);
        }
        if ((controlAnswer_ & CDRF_SKIPDEFAULT) != 0) {
            return;
        }
        QTreeWidget::paintEvent(event);
        if ((controlAnswer_ & CDRF_NOTIFYPOSTPAINT) != 0) {
            QPainter painter(viewport());
            control.drawStage = CDDS_POSTPAINT;
            Notify(&painter, control);
        }
    }

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        CustomDrawNotify item;
        item.drawStage = CDDS_ITEMPREPAINT;
        item.row = index.row();
        item.rect = RowRect(index.row());
        item.textColour = 0x000000;
        item.textBackground = background_;
        rowAnswer_ = CDRF_DODEFAULT;
        if ((controlAnswer_ & CDRF_NOTIFYITEMDRAW) != 0) {
            rowAnswer_ = Notify(painter, item);
            if ((rowAnswer_ & CDRF_SKIPDEFAULT) != 0) {
                return;
            }
        }
        rowNotify_ = item;  // the row's colours, as the item stage left them
        const LResult answer = rowAnswer_;
        QTreeWidget::drawRow(painter, option, index);
        if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) {
            item.drawStage = CDDS_ITEMPOSTPAINT;
            Notify(painter, item);
        }
        if (hasFocus() && currentIndex().row() == index.row()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = QRect(0, option.rect.top(), viewport()->width(), option.rect.height());
            focus.backgroundColor = ToQColor(background_);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
        }
    }

    void focusInEvent(QFocusEvent* event) override {
        QTreeWidget::focusInEvent(event);
        if (!currentIndex().isValid() && topLevelItemCount() > 0) {
            setCurrentItem(topLevelItem(Top()));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        QTreeWidget::mousePressEvent(event);
        if (event->button() == Qt::LeftButton) {
            const QPoint point = event->position().toPoint() + Offset();
            reportlist::NotifyClick(list_, Point{point.x(), point.y()});
        }
    }

private:
    void Flush() {
        sinceFlush_.restart();
        if (!pending_.isEmpty()) {
            viewport()->update(pending_);
            pending_ = QRect();
        }
    }

    Rect ClientArea() const {
        return Rect{0, 0, parentWidget()->width(), parentWidget()->height()};
    }

    // Sends one stage with a context over painter in the list's coordinates.
    LResult Notify(QPainter* painter, CustomDrawNotify& notify) const {
        painter->save();
        const QPoint offset = Offset();
        painter->translate(-offset.x(), -offset.y());
        LResult answer;
        {
            PaintContext context(qt::MakePainterSurface(painter), ClientArea());
            notify.context = &context;
            answer = reportlist::NotifyCustomDraw(list_, notify);
            notify.context = nullptr;
        }
        painter->restore();
        return answer;
    }

    WindowHandle list_;
    Colour background_ = 0xFFFFFF;
    std::vector<ColumnFormat> formats_;
    bool checkBoxes_ = false;
    // The stage answers of the paint in progress; drawRow and the delegate are const.
    mutable LResult controlAnswer_ = CDRF_DODEFAULT;
    mutable LResult rowAnswer_ = CDRF_DODEFAULT;
    mutable CustomDrawNotify rowNotify_;
    // The pending region of the rows' area and the repaint that flushes it.
    QRect pending_;
    QTimer flush_;
    QElapsedTimer sinceFlush_;
    int stretch_ = -1;
    bool restretching_ = false;
    // Columns the user resized while pressing the header; told at the release.
    bool headerPressed_ = false;
    std::set<int> resized_;
};

CellDelegate::CellDelegate(ReportView* view) : QStyledItemDelegate(view), view_(view) {}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), view_->RowHeight());
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    view_->PaintCell(painter, opt, index);
}

// A font from the device's description: a negative height is that of the characters, which is
// Qt's pixel size; a positive one that of the whole cell, which the pixel size is fitted into.
QFont ToQFont(const FontDescription& description, const QFont& base) {
    QFont font = base;
    if (!description.face.empty()) {
        font.setFamily(ToQString(description.face));
    }
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic);
    if (description.height < 0) {
        font.setPixelSize(std::min(-description.height, 1000));
    } else {
        int size = std::min(description.height, 1000);
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > description.height) {
            font.setPixelSize(--size);
        }
    }
    return font;
}

class QtReportListBackend;
QtReportListBackend* instance = nullptr;

class QtReportListBackend final : public ReportListBackend {
public:
    QtReportListBackend() { instance = this; }
    ~QtReportListBackend() override { instance = nullptr; }
    QtReportListBackend(const QtReportListBackend&) = delete;
    QtReportListBackend& operator=(const QtReportListBackend&) = delete;

    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    bool Attach(WindowHandle list, const ReportListSpec& spec) override {
        QWidget* container = qt::WidgetOf(list);
        if (container == nullptr) {
            return false;
        }
        std::erase_if(views_, [](const auto& entry) { return entry.second.isNull(); });
        views_[list.value] = new ReportView(list, container, spec.headers);
        container->setFocusProxy(views_[list.value]);  // the list's focus is its rows'

        return true;
    }

    void Detach(WindowHandle list) override {
        auto it = views_.find(list.value);
        if (it == views_.end()) {
            return;
        }
        QPointer<ReportView> view = it->second;
        views_.erase(it);
        if (view) {
            // May be inside one of the view's own handlers (a tap that destroys the list).
            view->hide();
            view->deleteLater();
        }
    }

    void Move(WindowHandle list, const Rect& placement, bool repaint) override {
        MoveWindow(list, placement.left, placement.top, placement.Width(), placement.Height(),
                   repaint);
    }

    void InsertColumn(WindowHandle list, int, const ColumnInfo&) override { Resync(list); }
    void DeleteColumn(WindowHandle list, int) override { Resync(list); }
    void ReserveRows(WindowHandle, int) override {}

    void InsertRow(WindowHandle list, int row, std::u16string_view text) override {
        ReportView* view = View(list);
        if (view == nullptr) {
            return;
        }
        auto* item = new QTreeWidgetItem();
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setText(0, ToQString(text));
        view->MarkCheckable(item);
        view->insertTopLevelItem(row, item);
        view->Restretch();  // a scroll bar may have come
    }

    void DeleteAllRows(WindowHandle list) override {
        if (ReportView* view = View(list)) {
            view->clear();
            view->Restretch();
        }
    }

    void SetText(WindowHandle list, int row, int subItem, std::u16string_view text) override {
        ReportView* view = View(list);
        QTreeWidgetItem* item = view != nullptr ? view->topLevelItem(row) : nullptr;
        if (item == nullptr) {
            return;
        }
        {
            const QSignalBlocker quiet(view->model());
            item->setText(subItem, ToQString(text));
        }
        const int top = view->Top();
        if (row >= top && row <= top + view->Page()) {
            const Rect r = view->CellRect(row, subItem);
            view->MarkDirty(QRect(r.left, r.top, r.Width(), r.Height()));
        }
    }

    void SetStretchColumn(WindowHandle list, int column) override {
        if (ReportView* view = View(list)) {
            view->SetStretch(column);
        }
    }
    int TextWidth(WindowHandle list, std::u16string_view text) const override {
        const ReportView* view = View(list);
        return view != nullptr ? view->TextWidth(text) : 0;
    }
    void SetHeaderClicks(WindowHandle list, bool on) override {
        if (ReportView* view = View(list)) {
            view->header()->setSectionsClickable(on);
        }
    }
    void SetSortMark(WindowHandle list, int column, bool descending) override {
        if (ReportView* view = View(list)) {
            view->header()->setSortIndicatorShown(column >= 0);
            view->header()->setSortIndicator(column,
                                             descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    }

    int TopIndex(WindowHandle list) const override {
        const ReportView* view = View(list);
        return view != nullptr ? view->Top() : 0;
    }
    int RowsPerPage(WindowHandle list) const override {
        const ReportView* view = View(list);
        return view != nullptr ? view->Page() : 0;
    }
    Rect CellRect(WindowHandle list, int row, int subItem) const override {
        const ReportView* view = View(list);
        return view != nullptr ? view->CellRect(row, subItem) : Rect{};
    }
    Rect RowRect(WindowHandle list, int row) const override {
        const ReportView* view = View(list);
        return view != nullptr ? view->RowRect(row) : Rect{};
    }
    HitTestResult HitTest(WindowHandle list, Point point) const override {
        const ReportView* view = View(list);
        return view != nullptr ? view->HitTest(point) : HitTestResult{};
    }

    void EnsureVisible(WindowHandle list, int row) override {
        ReportView* view = View(list);
        if (view == nullptr) {
            return;
        }
        // From the list's own geometry: the view's layout may still be pending.
        const int page = std::max(view->Page(), 1);
        const int top = view->Top();
        if (row < top) {
            SetTop(*view, row);
        } else if (row >= top + page) {
            SetTop(*view, row - page + 1);
        }
    }
    void ScrollRows(WindowHandle list, int rows) override {
        if (ReportView* view = View(list)) {
            SetTop(*view, view->Top() + rows);
        }
    }

    void SetRedraw(WindowHandle list, bool redraw) override {
        if (ReportView* view = View(list)) {
            view->setUpdatesEnabled(redraw);  // switching on repaints what changed meanwhile
        }
    }
    void SetBackground(WindowHandle list, Colour colour) override {
        if (ReportView* view = View(list)) {
            view->SetBackground(colour);
        }
    }
    FontDescription SystemFont() const override {
        const QFont font = QApplication::font("QTreeWidget");
        FontDescription description;
        description.height = -QFontInfo(font).pixelSize();
        description.weight = font.weight();
        description.italic = font.italic();
        description.face = QFontInfo(font).family().toStdU16String();
        return description;
    }
    void SetFont(WindowHandle list, const FontDescription& font, bool redraw) override {
        ReportView* view = View(list);
        if (view == nullptr) {
            return;
        }
        view->setFont(ToQFont(font, QApplication::font("QTreeWidget")));
        view->doItemsLayout();
        if (redraw) {
            view->viewport()->update();
        }
    }

    void SetCheckBoxes(WindowHandle list, bool on) override {
        if (ReportView* view = View(list)) {
            view->SetCheckBoxes(on);
        }
    }
    bool IsChecked(WindowHandle list, int row) const override {
        const ReportView* view = View(list);
        const QTreeWidgetItem* item = view != nullptr ? view->topLevelItem(row) : nullptr;
        return item != nullptr && item->checkState(0) == Qt::Checked;
    }
    void SetChecked(WindowHandle list, int row, bool checked) override {
        ReportView* view = View(list);
        if (QTreeWidgetItem* item = view != nullptr ? view->topLevelItem(row) : nullptr) {
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    int Selected(WindowHandle list) const override {
        const ReportView* view = View(list);
        if (view == nullptr) {
            return -1;
        }
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    void Select(WindowHandle list, int row) override {
        ReportView* view = View(list);
        if (view == nullptr) {
            return;
        }
        if (row < 0) {
            view->clearSelection();
        } else if (QTreeWidgetItem* item = view->topLevelItem(row)) {
            view->setCurrentItem(item);
        }
    }

    ReportView* View(WindowHandle list) const {
        auto it = views_.find(list.value);
        return it == views_.end() ? nullptr : it->second.data();
    }

private:
    // Columns changed in the front end (which already holds the new texts): the view takes
    // them over. The program changes columns only on an empty list, so this is cheap.
    void Resync(WindowHandle list) {
        ReportView* view = View(list);
        if (view == nullptr) {
            return;
        }
        const int columns = ColumnCount(list);
        view->setColumnCount(columns);
        QTreeWidgetItem* header = view->headerItem();
        for (int c = 0; c < columns; ++c) {
            const ColumnInfo info = GetColumn(list, c).value_or(ColumnInfo{});
            view->SetFormat(c, info.format);
            header->setText(c, ToQString(info.header));
            header->setTextAlignment(c, AlignmentOf(info.format));
            view->header()->resizeSection(c, info.width);
        }
        view->ApplyResizeModes();
        for (int row = 0; row < view->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = view->topLevelItem(row);
            for (int c = 0; c < columns; ++c) {
                item->setText(c, ToQString(SubItemText(list, row, c)));
            }
        }
    }

    // The scroll bar's range follows the view's layout; with it pending, the range is the list's.
    static void SetTop(ReportView& view, int top) {
        const int last = std::max(0, view.topLevelItemCount() - std::max(view.Page(), 1));
        top = std::clamp(top, 0, last);
        QScrollBar* bar = view.verticalScrollBar();
        if (bar->maximum() < top) {
            bar->setRange(0, last);
        }
        bar->setValue(top);
    }

    std::map<std::uint64_t, QPointer<ReportView>> views_;
};

}  // namespace

std::unique_ptr<ReportListBackend> CreateReportListBackend() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return std::make_unique<QtReportListBackend>();
}

namespace qt {

QTreeWidget* ReportViewOf(WindowHandle list) {
    return instance != nullptr && IsWindow(list) ? instance->View(list) : nullptr;
}

bool InvalidateReportView(WindowHandle list, const Rect* rect) {
    ReportView* view = instance != nullptr ? instance->View(list) : nullptr;
    if (view == nullptr) {
        return false;
    }
    if (rect == nullptr) {
        view->viewport()->update();
        view->header()->viewport()->update();
    } else {
        view->MarkDirty(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
    }
    return true;
}

}  // namespace qt

}  // namespace platform
