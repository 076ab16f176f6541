// The search dialog ("Ricerca titoli"): the intro text, the category combo (the five categories
// in index order), the exchange combo (the ExchangeList's names sorted, each item carrying its
// index in the list as its data), "Denominazione:" (letters typed in capitals) and "Codice:",
// with "Cerca" (default) and "Annulla". It opens with the settings of the previous search of the
// run; "Cerca" stores the choices into them, "Annulla" leaves them as they were. Sending the
// request is the caller's (BuildSearchRequest of ui/InstrumentSearch.h). UI thread only.
//
// objectNames: "searchDialog"; "searchIntro" (QLabel), "searchCategory" and "searchExchange"
// (QComboBox), "searchName" and "searchCode" (QLineEdit); the buttons "Cerca" and "Annulla" are
// found by their texts in the QDialogButtonBox "searchButtons".
#pragma once

#include <QDialog>

#include "ui/InstrumentSearch.h"

class KeyedList;
class QComboBox;
class QLineEdit;

class SearchDialog : public QDialog {
    Q_OBJECT

public:
    // A dialog over settings, which must outlive it, with the exchanges of exchanges (id=name
    // items, the feed's ExchangeList), read now. A category outside 0 to 4 shows the first; an
    // exchange index outside the list shows the list's first entry (any market). The name has
    // the focus, the code when a name is filled and the code is not. Never fails.
    SearchDialog(SearchSettings& settings, const KeyedList& exchanges, QWidget* parent = nullptr);
    // The same over the feed's ExchangeList.
    explicit SearchDialog(SearchSettings& settings, QWidget* parent = nullptr);

    // "Cerca": the choices into the settings (CR and LF of the texts dropped, at most 255
    // characters each; with no exchange to choose the exchange stays as it was), then closes.
    void accept() override;

private:
    SearchSettings& settings_;
    QComboBox* categoryCombo_ = nullptr;
    QComboBox* exchangeCombo_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
};
