// How a cell of the quote list is painted: the "Last" cell of a changed price (and the best bid
// and ask cells of a changed one) in its fade colour (light red falling, green rising, grey
// unchanged, fading back to the list's Base colour in kFadeSteps steps), every other cell on the
// Base (or the Highlight of the selected row), the trend column as a small picture drawn at the
// view's scale (an arrow up in green, down in red, an equals sign in grey, nothing without a
// direction), stale rows in a readable grey without a flash, and the text over a flash in black or
// white, whichever reads better. A text is cut with "…" when it does not fit, and then shows whole
// as its tooltip; the name's tooltip is the name with the instrument's code, so that names alike
// are told apart. UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

#include "ui/FadeTables.h"
#include "ui/QuoteTableModel.h"

class QuoteDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit QuoteDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The tooltip: ToolTipText, none when it is empty.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The tooltip of a cell: for a name the whole name and the code in brackets ("Alfa (11A)");
    // for another cell its whole text when the cell cuts it; else an empty text.
    static QString ToolTipText(const QStyleOptionViewItem& option, const QModelIndex& index);

    // The width the trend picture needs in a font of this height, margins included.
    static int TrendColumnWidth(int fontHeight);

    // The fade tables for background: built at the first use and again whenever the background
    // differs from the last one (a new palette). Cannot fail.
    const FadeTables& TablesFor(const QColor& background) const;

    // The flash's palette, and whether a new price flashes at all; applied at the next paint (the
    // caller repaints the view). Never fails.
    void SetFlash(const FlashColours& colours, bool on);
    bool FlashOn() const { return flashOn_; }

private:
    // The cell of index read from the QuoteTableModel behind it (through a proxy model such as
    // the sort model); false when no QuoteTableModel is behind index.
    static bool ReadQuoteCell(const QModelIndex& index, QuoteTableModel::CellView& cell);

    // Whether text reads poorly on background (ContrastRatio under kTextContrast).
    bool PoorContrast(const QColor& text, const QColor& background) const;
    mutable QColor contrastText_;
    mutable QColor contrastBackground_;
    mutable bool contrastPoor_ = false;
    mutable bool contrastKnown_ = false;

    // The text area of a cell: its rectangle less the item margins.
    static QRect TextRect(const QStyleOptionViewItem& option);

    // Whether text is made of digits, separators and signs only and surely fits in width pixels
    // of option's font (as many characters as it holds, each as wide as the widest of them).
    bool FitsUncut(const QString& text, const QStyleOptionViewItem& option, int width) const;

    // text laid out in the font of FitsUncut's last call, from a cache of at most kLaidOutTexts
    // texts (emptied when full or when the font changes).
    const QStaticText& LaidOut(const QString& text) const;
    static constexpr qsizetype kLaidOutTexts = 4096;
    mutable QHash<QString, QStaticText> laidOut_;

    // name cut to width pixels (with "…") and laid out in the font of FitsUncut's last call,
    // from a cache like LaidOut's, emptied also when the width changes.
    const QStaticText& LaidOutName(const QString& name, const QStyleOptionViewItem& option,
                                   int width) const;
    mutable QHash<QString, QStaticText> laidOutNames_;
    mutable int nameWidth_ = -1;

    // The widest number character of the last font painted with; a cache of what paint measures.
    mutable QFont numberFont_;
    mutable int widestNumberCharacter_ = 0;
    mutable bool numberFontKnown_ = false;

    // The tables of the last background; a cache of what paint looks up.
    mutable FadeTables tables_;
    mutable bool tablesBuilt_ = false;
    FlashColours colours_ = kClassicFlash;
    bool flashOn_ = true;
};
