// How a cell of the quote list is painted: the "Last" cell of a changed price in its fade
// colour (light red falling, green rising, grey unchanged, fading back to the list's Base colour
// in kFadeSteps steps), every other cell on the Base (or the Highlight of the selected row), the
// trend column as a small picture drawn at the view's scale (an arrow up in green, down in red,
// an equals sign in grey, nothing without a direction), stale rows in a readable grey without a
// flash, and the text over a flash in black or white, whichever reads better. The name is cut
// with "…" when it does not fit, and then shows whole as its tooltip. UI thread only.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include "ui/FadeTables.h"

class QuoteDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit QuoteDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The tooltip of a name that is cut: the whole name. Other cells show none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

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
    // The text area of a cell: its rectangle less the item margins.
    static QRect TextRect(const QStyleOptionViewItem& option);

    // The tables of the last background; a cache of what paint looks up.
    mutable FadeTables tables_;
    mutable bool tablesBuilt_ = false;
    FlashColours colours_ = kClassicFlash;
    bool flashOn_ = true;
};
