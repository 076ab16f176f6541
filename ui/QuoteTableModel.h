// The quote list's model: one row per Instrument of the Tables' CurrentTable, in the table's
// order, and a column for every value of ui/QuoteColumns (the view shows those the user chose;
// the first four are the name under the table's title, "%", the trend " " and "Last").
// Texts are formatted from the Instrument whenever a view asks, so a row costs a pointer, the
// columns written and the flash of its best prices besides its Instrument. Quote lines write into
// the rows' Instruments (and the details' book and fields through QuoteDetailsTarget); the changed
// cells are announced at most once per frame. The fade of changed prices is stepped for the rows a
// view says are visible. UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/HoldingsText.h"
#include "ui/QuoteColumns.h"

class Holdings;
class Instrument;
class QuoteDetailsTarget;
class Tables;

class QuoteTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Columns of the list.
    static constexpr int kNameColumn = kColumnName;
    static constexpr int kPercentColumn = kColumnPercent;
    static constexpr int kTrendColumn = kColumnTrend;
    static constexpr int kLastColumn = kColumnLast;
    static constexpr int kColumnCount = kQuoteColumnCount;

    // Roles beside Qt's own, for the sort model and the delegate.
    enum Role : int {
        // The row's Instrument, as a void* (Instrument*).
        kInstrumentRole = Qt::UserRole + 1,
        // The cell's flash step, an int from 0 to kFadeSteps: the Instrument's fadeStep for the
        // trend and "Last", the row's own steps for the best bid and ask, 0 for the others.
        kFadeStepRole,
        // The direction of the cell's flash ("+", "-", "=", " "), as an int: the Instrument's
        // trend, or that of the best bid's or ask's last change.
        kTrendRole,
        // Named in every announcement of a change of a value, so that the sort model moves the
        // row; QuoteSortModel compares the Instruments themselves, and data() has nothing for
        // this role.
        kSortKeyRole,
        // The prices are stale (SetStale), a bool.
        kStaleRole,
    };

    // Changed cells are announced at most once a frame of a 60 Hz screen, at once when the last
    // announcement is older; kAnnounceIntervalMs is the frame rounded up.
    static constexpr qint64 kFrameNs = 1'000'000'000 / 60;
    static constexpr int kAnnounceIntervalMs = 17;
    // The fade's period.
    static constexpr int kFadeIntervalMs = 100;

    explicit QuoteTableModel(Tables& tables, QObject* parent = nullptr);

    // Rebuilds the rows from the CurrentTable, in its order, under title (8-bit text, the
    // table's name or "I Miei Titoli"): the value columns are empty until the feed writes them,
    // pending announcements are dropped, the fade timer starts afresh and the refill hook runs.
    // Does not subscribe. Cannot fail.
    void Refill(std::string_view title);

    // Called after every refill: the lead wires the session's RestartWatchdogTimer() here (the
    // watchdog's period starts afresh with each table shown). No hook: nothing is called.
    void SetRefillHook(std::function<void()> hook) { refillHook_ = std::move(hook); }

    // The header of column 0: the title of the last refill, empty before the first.
    const QString& Title() const { return title_; }

    // The first row whose Instrument's code equals code exactly (case-sensitive), -1 when none
    // does. Constant time: an index made with the rows.
    int RowOfCode(std::string_view code) const;

    // The Instrument of row; nullptr for a row that is not there.
    Instrument* InstrumentAt(int row) const;

    // Handles a quote line (first byte "a"; length < 0: up to its terminator; a zero byte also
    // ends it): each "a" record finds its row with RowOfCode, the records after it update that
    // row's Instrument and, when details shows an instrument of the same code, its book and
    // fields (details may be nullptr: no details then). The changed cells are announced within a
    // frame. Records for a code no row shows, and malformed records, change nothing. The line is
    // not written.
    void ApplyQuoteLine(const char* line, int length, QuoteDetailsTarget* details);

    // Announces the changed cells now (dataChanged), instead of at the end of the frame. Nothing
    // when none changed.
    void AnnounceChanges();

    // One fading step for the given rows (those a view shows): each one whose Instrument still
    // fades goes one step down and its trend and "Last" cells are announced, each alone, with
    // the frame's other changes; so do a fading best bid and ask. Rows not given keep their step;
    // rows that are not there are skipped.
    void FadeTick(const std::vector<int>& rows);

    // The prices shown are stale (the session lost or the feed silent) or live again; every row
    // is announced when it changes.
    void SetStale(bool stale);
    bool IsStale() const { return stale_; }

    // The fade timer runs: from the first refill on.
    bool IsFadeTimerRunning() const { return fadeTimer_.isActive(); }
    // Stops the fade timer until the next refill (the program leaving; tests that step the
    // fade themselves).
    void StopFadeTimer() { fadeTimer_.stop(); }

    // What the delegate paints of a cell, read in one call rather than a data() call per role:
    // the DisplayRole text, the TextAlignmentRole, the kFadeStepRole, kTrendRole and kStaleRole
    // values, as data() gives them.
    struct CellView {
        QString text;
        Qt::Alignment alignment;
        int fadeStep = 0;
        char trend = ' ';
        bool stale = false;
    };
    // The cell at row and column of this model; false, cell untouched, for one that is not there.
    bool ReadCell(int row, int column, CellView& cell) const;

    // The list's holdings (ui/Holdings), shown in the holding's columns and followed as they
    // change; nullptr (a market table) leaves those columns empty. holdings must outlive the model
    // or be replaced first.
    void SetHoldings(const Holdings* holdings);
    const Holdings* ShownHoldings() const { return holdings_; }
    // The values of row's holding at its quote: none for a row without a holding or a quote (the
    // last price since the refill, the net change for today's change).
    HoldingValues HoldingValuesAt(int row) const;
    // The sums over the rows with a holding (HoldingTotals); all empty without holdings.
    HoldingTotals Totals() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Every kFadeIntervalMs from the first refill on: the view answers with FadeTick of its
    // visible rows.
    void FadeTickDue();
    // A refill ended: the rows are new.
    void Refilled();

private:
    // Bits of Row::state above the columns' own.
    static constexpr std::uint32_t kDirty = 1u << 31;      // in changedRows_
    static constexpr std::uint32_t kFadedLast = 1u << 30;  // in fadedRows_: trend and "Last"
    static constexpr std::uint32_t kFadedBid = 1u << 29;   // in fadedRows_: the best bid
    static constexpr std::uint32_t kFadedAsk = 1u << 28;   // in fadedRows_: the best ask
    static constexpr std::uint32_t kFadedAny = kFadedLast | kFadedBid | kFadedAsk;
    // The holding's columns have no bit of their own in Row::state (they follow "Last" and the
    // net change); in dirtyColumns_ they do.
    static_assert(kColumnHeldQuantity <= 28, "the columns' bits and the state's share 32 bits");
    static_assert(kColumnCount <= 32, "the changed columns are bits of 32");

    struct Row {
        Instrument* instrument = nullptr;
        // Bit c: column c has had a value since the refill; the bits above as named.
        std::uint32_t state = 0;
        // The flash of the best bid and ask: steps as fadeStep, directions as trend.
        std::uint8_t bidStep = 0;
        std::uint8_t askStep = 0;
        char bidTrend = ' ';
        char askTrend = ' ';
    };

    // The text of column's cell of the row at index (data()'s DisplayRole); the column's alignment.
    QString CellText(int index, int column) const;
    static Qt::Alignment ColumnAlignment(int column);
    void OnTableAboutToChange();
    void OnTableChanged();
    void ClearRows();
    void IndexRows();
    void MarkChanged(int row, int column);
    void ScheduleAnnouncement();
    // The text of row's holding in a holding's column; empty without a holding or a value.
    QString HoldingText(int row, int column) const;
    // The holding of the row's instrument in the list's holdings; nullptr without one.
    const Holding* HoldingAt(int row) const;

    Tables& tables_;
    QString title_;
    std::vector<Row> rows_;
    // Open addressing over the rows by code: a row number, or -1 for an empty slot; the size is
    // a power of two at least twice the rows'.
    std::vector<std::int32_t> slots_;
    std::vector<int> changedRows_;
    std::vector<int> fadedRows_;
    // Bit c: column c changed in a row of changedRows_ since the last announcement.
    std::uint32_t dirtyColumns_ = 0;
    QElapsedTimer sinceAnnouncement_;
    QTimer announceTimer_;
    QTimer fadeTimer_;
    std::function<void()> refillHook_;
    bool stale_ = false;
    bool resetting_ = false;
    const Holdings* holdings_ = nullptr;
    QMetaObject::Connection holdingsChanged_;
};
