// The quote list on screen: a QTableView over the QuoteSortModel of a QuoteTableModel, painted
// by a QuoteDelegate. Selection by rows, no grid, rows of one height from the font, the name
// column taking the width the others leave and those sized to their widest expected texts (or as
// the user dragged them). The columns shown are the user's, chosen in the header's menu (a
// checkable item per column, objectName "quoteColumnsMenu") and ordered by dragging; a list
// whose title has no layout of its own shows the four of old. Each list's columns, order and
// widths are kept in the settings (HeaderState's layout value of its title), the sort for all
// ("QuoteListSort"), and restored at the next start. It tells which rows are fully visible (the
// subscription follows them and only they fade) and asks for an instrument's menu on a click, a
// right click, or Enter, Space, the Menu key and Shift+F10. Ctrl+C copies the selected rows
// (Ctrl and Shift with a click select several) as tab-separated text with a header line, and the
// whole list can be written as CSV, each as the cells show them (ui/ListExport). objectName
// "quoteList". UI thread only.
#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableView>
#include <QTimer>
#include <vector>

#include "feed/FeedView.h"
#include "ui/HeaderState.h"
#include "ui/ListExport.h"

class Instrument;
class QuoteDelegate;
class QuoteSortModel;
class QuoteTableModel;

class QuoteTableView : public QTableView {
    Q_OBJECT

public:
    // Shows model (which must outlive the view) through a sort model of its own, with the widths
    // and sort read from the settings (none there: widths from the font, the table's order).
    explicit QuoteTableView(QuoteTableModel& model, QWidget* parent = nullptr);
    // Writes widths the user changed and the settings have not yet.
    ~QuoteTableView() override;

    // The fully visible rows of the view, in the order shown: first to end - 1 (a row cut at the
    // bottom is not one); {0, 0} without rows.
    RowRange VisibleRows() const;

    // The Instrument shown in view row viewRow; nullptr for a row that is not there.
    Instrument* RowInstrument(int viewRow) const;

    // The Instrument of the selected row; nullptr when none is selected.
    Instrument* SelectedInstrument() const;

    // The model row (QuoteTableModel) of view row viewRow; -1 for a row that is not there.
    int SourceRow(int viewRow) const;

    QuoteSortModel& SortModel() const { return *sortModel_; }
    QuoteDelegate& Delegate() const { return *delegate_; }

    // The columns shown, in the order shown (model columns, ui/QuoteColumns).
    std::vector<int> ShownColumns() const;
    // Shows or hides column (the name always shows), keeps the list's layout in the settings and
    // says ColumnsChanged. A column that is not one, or is as asked already, changes nothing.
    void SetColumnShown(int column, bool shown);
    // A shown column needs values the rows' own subscription does not bring (ui/QuoteColumns): the
    // visible rows are to be subscribed with the details' values.
    bool NeedsAllValues() const;

    // A header line (the columns' labels: "Nome", "%", "Tendenza", ...) and a line per row, in the
    // order shown (only the selected rows when selectedOnly), each with the texts its cells show
    // in the columns shown, in their order.
    std::vector<ExportRow> ShownTexts(bool selectedOnly) const;
    // The selected rows to the clipboard as tab-separated text (Ctrl+C). Nothing selected:
    // nothing copied, the clipboard as it was.
    void CopySelection() const;
    // The list as CSV (UTF-8 with a byte order mark, ";" between cells with a decimal comma)
    // written to path beside the old file and renamed over it. Returns false, an old file
    // unchanged, when it can't be written.
    bool WriteCsv(const QString& path) const;

    // The sort shown (column -1: the table's order).
    SortState Sort() const { return sort_; }
    // Sorts by sort.column (any column but the trend; -1 for the table's order) and keeps it in
    // the settings. A column that can't be sorted by changes nothing; a settings file that can't
    // be written keeps the sort for this run only.
    void SetSort(SortState sort);

signals:
    // The user asked for the menu of instrument at globalPos (screen coordinates): a click or a
    // right click on its row (the point clicked), or Enter, Space, the Menu key or Shift+F10 on
    // the current row (the row's lower left, so that the menu covers neither the row nor the
    // header).
    void InstrumentMenuRequested(Instrument* instrument, QPoint globalPos);

    // The visible rows may be others: after a scroll, a resize, a sort or a refill, once per
    // pass of the event loop.
    void VisibleRowsChanged();

    // A column was shown or hidden by the user (the header's menu) or SetColumnShown.
    void ColumnsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyFont();
    void ApplyWidths();
    void OnHeaderClicked(int column);
    void OnSectionResized(int column, int oldWidth, int newWidth);
    void OnFadeTickDue();
    void ScheduleVisibleRowsChanged();
    void SaveWidths();
    // The layout of the list under the model's title, read from the settings (or the old widths,
    // or the four of old) and applied; the previous list's is saved first when it changed.
    void LoadLayout();
    void ApplyLayout(const std::vector<LayoutColumn>& columns);
    void OnHeaderMenuRequested(const QPoint& pos);
    void RequestMenuForCurrent();
    Instrument* InstrumentOf(const QModelIndex& index) const;

    QuoteTableModel& model_;
    QuoteSortModel* sortModel_;
    QuoteDelegate* delegate_;
    // The widths the user set by dragging, by column (0 where none); the name column has none.
    std::vector<int> userWidths_;
    // The settings value of the list whose layout is shown; empty before the first refill.
    std::u16string layoutName_;
    bool layoutLoaded_ = false;
    SortState sort_;
    QPersistentModelIndex pressed_;
    QTimer visibleRowsTimer_;
    QTimer saveWidthsTimer_;
    bool applyingWidths_ = false;
    // The last key press was the Menu key, which asked for the menu.
    bool menuKeyHandled_ = false;
};
