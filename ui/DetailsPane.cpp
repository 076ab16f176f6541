// The details pane: title, staleness line, values and book, their layout, grey and menu requests.
#include "ui/DetailsPane.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "session/LoginSequence.h"
#include "ui/BookModel.h"
#include "ui/ColourContrast.h"
#include "ui/DetailsModel.h"
#include "ui/DetailsText.h"

namespace {

// The values keep at least this many rows in view when the pane is short; the book keeps all.
constexpr int kValuesMinimumRows = 3;

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The palette's text colour made grey against its background, readable in any palette.
QColor StaleTextColour(const QPalette& palette) {
    return StaleTextColour(palette.color(QPalette::Active, QPalette::Text),
                           palette.color(QPalette::Active, QPalette::Base));
}

QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The staleness line: when the last quote came, in local time, the date too when not today.
QString StaleText(std::optional<std::uint32_t> lastQuoteTick) {
    if (!lastQuoteTick) {
        return QStringLiteral("Nessun dato");
    }
    const platform::SystemTime now = platform::GetLocalTime();
    const platform::SystemTime at =
        platform::GetLocalTime(platform::GetTickCount() - *lastQuoteTick);
    QString text = QStringLiteral("Aggiornato ");
    if (at.year != now.year || at.month != now.month || at.day != now.day) {
        text += TwoDigits(at.day) + u'/' + TwoDigits(at.month) + u'/' +
                QStringLiteral("%1").arg(at.year, 4, 10, QLatin1Char('0')) + u' ';
    }
    return text + TwoDigits(at.hour) + u':' + TwoDigits(at.minute) + u':' + TwoDigits(at.second);
}

// A table of the pane: uniform rows as high as the font needs, as tall as its rows (the values
// keep a few in view when short of room, the book all of them), and the menu requests of clicks
// and keys.
class DetailsTable final : public QTableView {
public:
    DetailsTable(int minimumRows, QWidget* parent) : QTableView(parent), minimumRows_(minimumRows) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setTabKeyNavigation(false);
        setShowGrid(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A row brought into view is all in view.
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setMinimumSectionSize(1);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setSectionsClickable(false);
        horizontalHeader()->setHighlightSections(false);
        UpdateMetrics();
    }

    // Asked for the instrument's menu at a global position.
    std::function<void(QPoint)> menuAsked;
    // The viewport's size or the font changed: the columns are to be arranged again.
    std::function<void()> rearrange;

    // The width and height of a cell showing text, in this table's font and style.
    QSize CellSize(const QString& text) const {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = text;
        return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    }

    QSize sizeHint() const override {
        const int rows = model() != nullptr ? model()->rowCount() : 0;
        return {QTableView::sizeHint().width(), HeightFor(rows)};
    }

    QSize minimumSizeHint() const override {
        const int rows = model() != nullptr ? model()->rowCount() : 0;
        const int kept = minimumRows_ < 0 ? rows : std::min(rows, minimumRows_);
        return {QTableView::minimumSizeHint().width(), HeightFor(kept)};
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const int key = event->key();
        const bool enter =
            (key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier;
        const bool space = key == Qt::Key_Space && modifiers == Qt::NoModifier;
        const bool menuKey = key == Qt::Key_Menu;
        const bool shiftF10 = key == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
        menuKeyHandled_ = menuKey;
        if (enter || space || menuKey || shiftF10) {
            event->accept();
            AskForMenu(CurrentRowCorner());
            return;
        }
        // Alt with a key is the window's (Alt+Left goes back), never a move between cells.
        if ((modifiers & Qt::AltModifier) != 0) {
            event->ignore();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        QTableView::mouseReleaseEvent(event);
        // Anywhere on the rows or below the last one: the menu is the instrument's.
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::LeftButton && viewport()->rect().contains(at)) {
            AskForMenu(viewport()->mapToGlobal(at));
        }
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        if (event->reason() == QContextMenuEvent::Mouse) {
            AskForMenu(event->globalPos());
        } else if (menuKeyHandled_) {
            // The Menu key's own press asked already; a platform that follows it with a context
            // menu event asks once only.
            menuKeyHandled_ = false;
        } else {
            AskForMenu(CurrentRowCorner());
        }
    }

    bool viewportEvent(QEvent* event) override {
        const bool handled = QTableView::viewportEvent(event);
        if (event->type() == QEvent::Resize && rearrange) {
            rearrange();
        }
        return handled;
    }

    void changeEvent(QEvent* event) override {
        QTableView::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            UpdateMetrics();
            if (rearrange) {
                rearrange();
            }
        }
    }

private:
    void UpdateMetrics() {
        verticalHeader()->setDefaultSectionSize(CellSize(QStringLiteral("Xg")).height());
        updateGeometry();
    }

    int HeightFor(int rows) const {
        const int header =
            horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
        return header + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
    }

    // The lower left of the current row (the first when none is current), kept inside the rows'
    // area, in global coordinates.
    QPoint CurrentRowCorner() const {
        QModelIndex current = currentIndex();
        if (!current.isValid() && model() != nullptr && model()->rowCount() > 0) {
            current = model()->index(0, 0);
        }
        int y = 0;
        if (current.isValid()) {
            y = std::clamp(visualRect(current).bottom(), 0, std::max(0, viewport()->height() - 1));
        }
        return viewport()->mapToGlobal(QPoint(0, y));
    }

    void AskForMenu(QPoint globalPos) {
        if (menuAsked) {
            menuAsked(globalPos);
        }
    }

    int minimumRows_;  // -1: every row
    bool menuKeyHandled_ = false;
};

// A book column's part of the width: with order counts the counts are the narrowest and the
// quantities the widest (5 : 7 : 6); without them the four columns share alike.
int ShareWeight(BookValue value, bool sixColumns) {
    if (!sixColumns) {
        return 1;
    }
    switch (value) {
        case BookValue::kBidOrders:
        case BookValue::kAskOrders:
            return 5;
        case BookValue::kBidQuantity:
        case BookValue::kAskQuantity:
            return 7;
        default:
            return 6;
    }
}

DetailsTable* TableOf(QTableView* view) {
    return static_cast<DetailsTable*>(view);
}

}  // namespace

DetailsPane::DetailsPane(QWidget* parent)
    : QWidget(parent),
      detailsModel_(new DetailsModel(this)),
      bookModel_(new BookModel(book_.data(), this)),
      title_(new QLabel(this)),
      status_(new QLabel(this)),
      values_(new DetailsTable(kValuesMinimumRows, this)),
      bookView_(new DetailsTable(-1, this)) {
    setObjectName(QStringLiteral("detailsPane"));
    title_->setObjectName(QStringLiteral("detailsTitle"));
    status_->setObjectName(QStringLiteral("detailsStatus"));
    values_->setObjectName(QStringLiteral("detailsValues"));
    bookView_->setObjectName(QStringLiteral("detailsBook"));

    // Names come from the server: never read as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    status_->setTextFormat(Qt::PlainText);
    status_->hide();

    values_->setModel(detailsModel_);
    values_->horizontalHeader()->hide();
    values_->horizontalHeader()->setStretchLastSection(true);
    bookModel_->SetForm(kFourColumnBook, 0);
    bookView_->setModel(bookModel_);
    bookView_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    for (QTableView* view : {values_, bookView_}) {
        DetailsTable* table = TableOf(view);
        table->menuAsked = [this](QPoint globalPos) { emit InstrumentMenuRequested(globalPos); };
        table->rearrange = [this] { ArrangeColumns(); };
    }
    connect(bookModel_, &QAbstractItemModel::modelReset, this, [this] {
        bookView_->updateGeometry();
        ShareOutBookColumns();
    });
    connect(detailsModel_, &QAbstractItemModel::modelReset, values_,
            [this] { values_->updateGeometry(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title_);
    layout->addWidget(status_);
    layout->addWidget(values_, 0);
    layout->addWidget(bookView_, 1);

    ArrangeColumns();
    hide();
}

DetailsPane::~DetailsPane() = default;

void DetailsPane::ShowInstrument(Instrument* instrument) {
    book_.fill(BookLevel{});
    bookDelivered_ = false;
    shown_ = instrument;
    if (instrument == nullptr) {
        detailsModel_->SetInstrument(nullptr);
        bookModel_->SetForm(kFourColumnBook, 0);
        title_->clear();
        ApplyStaleness();
        hide();
        return;
    }
    bookModel_->SetForm(BookColumnsOf(ShowBook, instrument->bookColumns),
                        BookRowsOf(ShowBook, instrument->Code()));
    detailsModel_->SetInstrument(instrument);
    title_->setText(ToQString(ToWide(instrument->DisplayName())));
    ApplyStaleness();
    show();
    // The arrows move through the values at once.
    values_->selectionModel()->setCurrentIndex(detailsModel_->index(0, 0),
                                               QItemSelectionModel::NoUpdate);
    values_->setFocus(Qt::OtherFocusReason);
}

void DetailsPane::SetStale(bool stale, std::optional<std::uint32_t> lastQuoteTick) {
    stale_ = stale;
    lastQuoteTick_ = lastQuoteTick;
    ApplyStaleness();
}

BookLevel* DetailsPane::DetailsBook() {
    return shown_ != nullptr ? book_.data() : nullptr;
}

void DetailsPane::RefreshDetailsField(int fieldId) {
    if (shown_ == nullptr) {
        return;
    }
    if (IsBookField(fieldId)) {
        bookDelivered_ = true;
        bookModel_->SetBlank(false);
        bookModel_->Refresh();
        return;
    }
    detailsModel_->RefreshField(fieldId);
}

void DetailsPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        ApplyStaleness(true);
    }
}

void DetailsPane::ApplyStaleness(bool paletteChanged) {
    const bool stale = stale_ && shown_ != nullptr;
    if (stale) {
        status_->setText(StaleText(lastQuoteTick_));
    }
    status_->setVisible(stale);
    bookModel_->SetBlank(stale && !bookDelivered_);
    // Only the text role is the tables' own while stale: every other colour, and the text's while
    // live, follow the window's palette.
    const std::optional<QColor> text =
        stale ? std::optional<QColor>(StaleTextColour(palette())) : std::nullopt;
    if (text != tablesText_ || paletteChanged) {
        tablesText_ = text;
        QPalette tables;
        if (text) {
            tables.setColor(QPalette::Text, *text);
        }
        values_->setPalette(tables);
        bookView_->setPalette(tables);
    }
}

void DetailsPane::ArrangeColumns() {
    // The labels keep one width from one instrument to the next: the longest of any class.
    int labels = 0;
    for (const DetailsRow& row : kDetailsRows) {
        labels = std::max(labels, TableOf(values_)->CellSize(ToQString(row.label)).width());
    }
    values_->horizontalHeader()->setMinimumSectionSize(1);
    if (values_->horizontalHeader()->count() > 0) {
        values_->horizontalHeader()->resizeSection(DetailsModel::kLabelColumn, labels);
    }
    values_->horizontalHeader()->setDefaultSectionSize(labels);
    ShareOutBookColumns();
}

void DetailsPane::ShareOutBookColumns() {
    QHeaderView* header = bookView_->horizontalHeader();
    const int columns = bookModel_->ShownColumns();
    if (columns == 0 || header->count() != columns) {
        return;
    }
    const int width = std::max(0, bookView_->viewport()->width());
    const bool six = columns > 4;
    // The widest texts a column shows besides its header: an order count of four digits, a
    // quantity of seven, a price of five integer digits and three decimals.
    const BookLevel sample{10000.125, 1000000, 9999, 10000.125, 1000000, 9999};
    const int headerMargins =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    std::vector<int> need(static_cast<std::size_t>(columns));
    std::vector<int> widths(static_cast<std::size_t>(columns));
    int weights = 0;
    for (int c = 0; c < columns; ++c) {
        weights += ShareWeight(bookModel_->ValueOfColumn(c), six);
    }
    int total = 0;
    int totalNeed = 0;
    for (int c = 0; c < columns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const BookValue value = bookModel_->ValueOfColumn(c);
        const QString headerText = bookModel_->headerData(c, Qt::Horizontal).toString();
        need[i] = std::max(TableOf(bookView_)->CellSize(ToQString(BookText(sample, value))).width(),
                           header->fontMetrics().horizontalAdvance(headerText) + headerMargins);
        widths[i] = std::max(width * ShareWeight(value, six) / weights, need[i]);
        total += widths[i];
        totalNeed += need[i];
    }
    // Too narrow for every share: the columns give up what they hold beyond their texts, and when
    // even the texts don't fit, each gets its part of the width (its texts elided): the ask side
    // never leaves the view.
    if (total > width) {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widths[i] = totalNeed <= width ? need[i] + (widths[i] - need[i]) * (width - totalNeed) /
                                                           std::max(1, total - totalNeed)
                                           : width * need[i] / std::max(1, totalNeed);
        }
    }
    // What rounding left goes to the prices, in the middle.
    int used = 0;
    for (const int w : widths) {
        used += w;
    }
    const int left = std::max(0, width - used);
    const std::size_t bid = six ? 2 : 1;
    widths[bid] += left / 2;
    widths[bid + 1] += left - left / 2;
    header->setMinimumSectionSize(0);
    for (int c = 0; c < columns; ++c) {
        header->resizeSection(c, widths[static_cast<std::size_t>(c)]);
    }
}
