// The quote list's cells: backgrounds (fade, Base, Highlight), text colours (readable over a
// flash, grey when stale), the trend picture and the tooltips of cut texts and names.
#include "ui/QuoteDelegate.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/Instrument.h"
#include "core/NumberText.h"
#include "ui/ColourContrast.h"
#include "ui/QuoteColumns.h"
#include "ui/QuoteTableModel.h"

namespace {

QColor ToQColor(FadeColour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

QPalette::ColorGroup GroupOf(const QStyleOptionViewItem& option) {
    if ((option.state & QStyle::State_Enabled) == 0) {
        return QPalette::Disabled;
    }
    return (option.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
}

// The trend picture in box (whole pixels): an arrow up or down (a head over about half the
// height and a stem), two bars for unchanged, nothing for no direction. Vector shapes with their
// straight edges on whole pixels, so that any scale draws them sharp.
void DrawTrend(QPainter* painter, const QRect& box, char trend, const QColor& colour) {
    if (trend != '+' && trend != '-' && trend != '=') {
        return;
    }
    const int w = box.width();
    const int h = box.height();
    QPainterPath path;
    if (trend == '=') {
        const int bar = std::max(1, (h + 2) / 4);
        const int gap = std::max(1, h - 2 * bar - 2);
        const int top = (h - 2 * bar - gap) / 2;
        path.addRect(QRectF(0, top, w, bar));
        path.addRect(QRectF(0, top + bar + gap, w, bar));
    } else {
        const qreal head = std::round(h * 0.6);
        const qreal stem = std::max(1.0, std::round(w / 3.0));
        const qreal left = std::round((w - stem) / 2);
        QPolygonF arrow;
        arrow << QPointF(0, head) << QPointF(w / 2.0, 0) << QPointF(w, head)
              << QPointF(left + stem, head) << QPointF(left + stem, h) << QPointF(left, h)
              << QPointF(left, head);
        path.addPolygon(arrow);
        path.closeSubpath();
        if (trend == '-') {
            path = QTransform(1, 0, 0, -1, 0, h).map(path);
        }
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(box.topLeft());
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPath(path);
    painter->restore();
}

}  // namespace

QuoteDelegate::QuoteDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

bool QuoteDelegate::ReadQuoteCell(const QModelIndex& index, QuoteTableModel::CellView& cell) {
    QModelIndex source = index;
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
        source = proxy->mapToSource(index);
    }
    const auto* model = qobject_cast<const QuoteTableModel*>(source.model());
    return model != nullptr && model->ReadCell(source.row(), source.column(), cell);
}

bool QuoteDelegate::PoorContrast(const QColor& text, const QColor& background) const {
    // Cells share a few pairs (the palette's, the flash's steps): the last answer is kept.
    if (!contrastKnown_ || text != contrastText_ || background != contrastBackground_) {
        contrastText_ = text;
        contrastBackground_ = background;
        contrastPoor_ = ContrastRatio(text, background) < kTextContrast;
        contrastKnown_ = true;
    }
    return contrastPoor_;
}

int QuoteDelegate::TrendColumnWidth(int fontHeight) {
    // The picture is about half a line high and a little wider; a margin of a quarter line each
    // side.
    return (fontHeight + 1) / 2 + 1 + 2 * std::max(2, fontHeight / 4);
}

const FadeTables& QuoteDelegate::TablesFor(const QColor& background) const {
    const FadeColour base{static_cast<std::uint8_t>(background.red()),
                          static_cast<std::uint8_t>(background.green()),
                          static_cast<std::uint8_t>(background.blue())};
    if (!tablesBuilt_ || !(tables_.background == base)) {
        tables_ = BuildFadeTables(base, colours_);
        tablesBuilt_ = true;
    }
    return tables_;
}

void QuoteDelegate::SetFlash(const FlashColours& colours, bool on) {
    colours_ = colours;
    flashOn_ = on;
    tablesBuilt_ = false;
}

bool QuoteDelegate::FitsUncut(const QString& text, const QStyleOptionViewItem& option,
                              int width) const {
    static constexpr char16_t kNumberCharacters[] = u"0123456789.,+-:/ ";
    if (!numberFontKnown_ || numberFont_ != option.font) {
        numberFont_ = option.font;
        laidOut_.clear();
        laidOutNames_.clear();
        numberFontKnown_ = true;
        widestNumberCharacter_ = 0;
        for (const char16_t* c = kNumberCharacters; *c != u'\0'; ++c) {
            widestNumberCharacter_ =
                std::max(widestNumberCharacter_, option.fontMetrics.horizontalAdvance(QChar(*c)));
        }
    }
    if (static_cast<qint64>(text.size()) * widestNumberCharacter_ > width) {
        return false;
    }
    for (const QChar c : text) {
        if (std::u16string_view(kNumberCharacters).find(c.unicode()) == std::u16string_view::npos) {
            return false;
        }
    }
    return true;
}

const QStaticText& QuoteDelegate::LaidOut(const QString& text) const {
    auto found = laidOut_.find(text);
    if (found == laidOut_.end()) {
        if (laidOut_.size() >= kLaidOutTexts) {
            laidOut_.clear();
        }
        QStaticText made(text);
        made.setTextFormat(Qt::PlainText);
        made.prepare(QTransform(), numberFont_);
        found = laidOut_.insert(text, made);
    }
    return found.value();
}

const QStaticText& QuoteDelegate::LaidOutName(const QString& name,
                                              const QStyleOptionViewItem& option, int width) const {
    if (width != nameWidth_) {
        laidOutNames_.clear();
        nameWidth_ = width;
    }
    auto found = laidOutNames_.find(name);
    if (found == laidOutNames_.end()) {
        if (laidOutNames_.size() >= kLaidOutTexts) {
            laidOutNames_.clear();
        }
        QStaticText made(option.fontMetrics.elidedText(name, Qt::ElideRight, width));
        made.setTextFormat(Qt::PlainText);
        made.prepare(QTransform(), numberFont_);
        found = laidOutNames_.insert(name, made);
    }
    return found.value();
}

QRect QuoteDelegate::TextRect(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return option.rect.adjusted(margin, 0, -margin, 0);
}

void QuoteDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const QPalette::ColorGroup group = GroupOf(option);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const int column = index.column();
    // The cell in one call to the list's own model (under its sort model); any other model
    // through its roles.
    QuoteTableModel::CellView cell;
    if (!ReadQuoteCell(index, cell)) {
        cell.stale = index.data(QuoteTableModel::kStaleRole).toBool();
        cell.trend = static_cast<char>(index.data(QuoteTableModel::kTrendRole).toInt());
        cell.fadeStep = index.data(QuoteTableModel::kFadeStepRole).toInt();
        cell.text = index.data(Qt::DisplayRole).toString();
        cell.alignment = static_cast<Qt::Alignment>(index.data(Qt::TextAlignmentRole).toInt());
    }
    const bool stale = cell.stale;
    const char trend = cell.trend;
    const int step = cell.fadeStep;

    const QColor base = option.palette.color(group, QPalette::Base);
    QColor background = selected ? option.palette.color(group, QPalette::Highlight) : base;
    QColor text =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // A stale price does not flash: its age is what the row shows.
    if (IsQuoteColumn(column) && kQuoteColumns[column].flashes && !stale && step > 0 && flashOn_) {
        background = ToQColor(TablesFor(base).At(trend, step));
        text = ReadableOn(background);
    }
    // A palette whose own pair reads poorly (a light Highlight under white) gets black or white.
    if (PoorContrast(text, background)) {
        text = ReadableOn(background);
    }
    if (stale) {
        text = StaleTextColour(text, background);
    }
    painter->fillRect(option.rect, background);

    if (column == QuoteTableModel::kTrendColumn) {
        const int h = std::max(4, (option.fontMetrics.height() + 1) / 2);
        const int w = h + 1;
        const QRect box(option.rect.left() + (option.rect.width() - w) / 2,
                        option.rect.top() + (option.rect.height() - h) / 2, w, h);
        const QColor colour =
            stale          ? text
            : trend == '+' ? ToQColor(kRiseColour)
            : trend == '-'
                ? ToQColor(kFallColour)
                : StaleTextColour(option.palette.color(group, QPalette::Text), background);
        DrawTrend(painter, box, trend, colour);
        return;
    }

    const QString& whole = cell.text;
    if (whole.isEmpty()) {
        return;
    }
    const QRect area = TextRect(option);
    const Qt::Alignment alignment = cell.alignment;
    // Only the pen and the font change, and go back as they were: a whole save and restore of
    // the painter for each cell costs more than the cell's own drawing.
    const QPen pen = painter->pen();
    const QFont font = painter->font();
    painter->setFont(option.font);
    painter->setPen(text);
    // A number that surely fits is drawn from its laid-out glyphs, kept for the texts seen last
    // (prices repeat): laying it out again, and cutting it, for every cell of every paint would
    // cost most of the paint.
    const bool fits = FitsUncut(whole, option, area.width());
    // A text the quick estimate can't vouch for (a narrow column, a code, a time) is measured
    // from its laid-out glyphs, which the cache keeps for the next paint.
    const QStaticText* laidOut =
        fits || column != QuoteTableModel::kNameColumn ? &LaidOut(whole) : nullptr;
    if (laidOut != nullptr && (fits || laidOut->size().width() <= area.width())) {
        const QSizeF size = laidOut->size();
        const qreal x = (alignment & Qt::AlignRight) != 0 ? area.right() + 1 - size.width()
                        : (alignment & Qt::AlignHCenter) != 0
                            ? area.left() + (area.width() - size.width()) / 2
                            : area.left();
        painter->drawStaticText(QPointF(x, area.top() + (area.height() - size.height()) / 2),
                                *laidOut);
    } else if (column == QuoteTableModel::kNameColumn) {
        // A name stays as it is from refill to refill: it is cut and laid out once for its width.
        const QStaticText& name = LaidOutName(whole, option, area.width());
        painter->drawStaticText(
            QPointF(area.left(), area.top() + (area.height() - name.size().height()) / 2), name);
    } else {
        painter->drawText(area, static_cast<int>(alignment | Qt::TextSingleLine),
                          option.fontMetrics.elidedText(whole, Qt::ElideRight, area.width()));
    }
    painter->setPen(pen);
    painter->setFont(font);
}

bool QuoteDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = ToolTipText(option, index);
    if (!tip.isEmpty()) {
        QToolTip::showText(event->globalPos(), tip, view, option.rect);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

QString QuoteDelegate::ToolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString whole = index.data(Qt::DisplayRole).toString();
    if (index.column() == QuoteTableModel::kNameColumn) {
        // Names alike ("Cambio Euro/Ducatone" three times) are told apart by the code.
        const auto* instrument = static_cast<const Instrument*>(
            index.data(QuoteTableModel::kInstrumentRole).value<void*>());
        const char* code = instrument != nullptr ? instrument->Code() : nullptr;
        if (code != nullptr && code[0] != '\0') {
            return QStringLiteral("%1 (%2)").arg(whole, QString::fromUtf16(ToWide(code)));
        }
    }
    if (!whole.isEmpty() &&
        option.fontMetrics.horizontalAdvance(whole) > TextRect(option).width()) {
        return whole;
    }
    return QString();
}
