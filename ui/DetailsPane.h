// The details pane: one instrument at a time, with a title line (its display name), a staleness
// line, its labelled values (DetailsModel) and its order book (BookModel). The values take the
// height their rows need and the book the rest; a pane too short for both lets the values scroll
// and keeps the book's levels whole. While the prices are stale the values and the book are grey
// and the staleness line tells when the last quote came. A click anywhere on either table, and
// Enter, Space, the Menu key or Shift+F10 in one, ask for the instrument's menu; every other key
// (Esc, Alt+Left, Backspace: the window's) passes on to the window.
//
// Object names for tests and the window: "detailsPane" (this), "detailsTitle" (QLabel),
// "detailsStatus" (QLabel, hidden while live), "detailsValues" and "detailsBook" (QTableView).
// UI thread only.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "ui/QuoteDetailsTarget.h"

class BookModel;
class DetailsModel;
class QLabel;
class QTableView;

class DetailsPane : public QWidget, public QuoteDetailsTarget {
    Q_OBJECT

public:
    explicit DetailsPane(QWidget* parent = nullptr);
    ~DetailsPane() override;

    // With an instrument (an entry of the shown table, which must stay alive while it is shown):
    // clears the book, shows the rows of its class with only the name filled, the book's form and
    // rows by the profile's ShowBook and the market, shows the pane and gives the values the focus.
    // nullptr clears everything and hides the pane. Never fails.
    void ShowInstrument(Instrument* instrument);
    // The instrument shown, nullptr while none is.
    Instrument* Shown() const { return shown_; }

    // The prices are stale (the session lost, the feed silent) or live again. lastQuoteTick: the
    // tick count (platform::GetTickCount) of the last quote, none before the first. While stale
    // the staleness line reads "Aggiornato" and the local time of that quote ("hh:mm:ss", the
    // date "dd/mm/yyyy " before it when it was not today), or "Nessun dato" when no quote came,
    // and a book that received nothing since the instrument was shown reads empty. Kept while no
    // instrument is shown and applied to the next one. Never fails.
    void SetStale(bool stale, std::optional<std::uint32_t> lastQuoteTick);
    bool IsStale() const { return stale_; }

    // QuoteDetailsTarget: the shown instrument, its five book levels (nullptr while none is shown)
    // and the refresh of one of its fields (the book's ids refresh the book; a field without a row
    // for this instrument, or none shown, changes nothing).
    Instrument* DetailsInstrument() override { return shown_; }
    BookLevel* DetailsBook() override;
    void RefreshDetailsField(int fieldId) override;

signals:
    // The instrument's menu is asked for at globalPos: where the click was, or the lower left of
    // the current row of the table that has the focus.
    void InstrumentMenuRequested(QPoint globalPos);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The grey of stale prices, the staleness line and the book's blanking, by the state now;
    // paletteChanged: the grey is worked out again from the pane's palette.
    void ApplyStaleness(bool paletteChanged = false);
    // The values' labels as wide as the longest label of any class, the book's columns shared out
    // over its width: after a showing, a resize, a change of font or style.
    void ArrangeColumns();
    void ShareOutBookColumns();

    std::array<BookLevel, kBookLevels> book_{};
    Instrument* shown_ = nullptr;
    bool bookDelivered_ = false;
    bool stale_ = false;
    std::optional<std::uint32_t> lastQuoteTick_;
    // The text colour the tables were given, none while they follow the palette.
    std::optional<QColor> tablesText_;

    DetailsModel* detailsModel_;
    BookModel* bookModel_;
    QLabel* title_;
    QLabel* status_;
    QTableView* values_;
    QTableView* bookView_;
};
