// The results dialog ("Risultati ricerca"): the intro text, the list of a search answer's results
// with check boxes ("Nome", "Mercato"; SearchResultsModel), "Aggiungi" (default) and "Annulla".
// The list takes the focus and keeps it: Space ticks or unticks the current row and never reaches
// a button, Enter is "Aggiungi", Escape "Annulla". The name column takes the room the dialog
// gives it and the list grows with the dialog; a name still cut shows whole in its tool tip.
// "Aggiungi" hands the ticked results to the caller, who adds the new ones to My Securities; the
// dialog ends Accepted when something was added, else Rejected (nothing new, or nothing at all,
// counts as cancelling). UI thread only.
//
// objectNames: "searchResultsDialog"; "searchResultsIntro" (QLabel), "searchResultsList"
// (QTableView over the model); the buttons "Aggiungi" and "Annulla" are found by their texts in
// the QDialogButtonBox "searchResultsButtons".
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class KeyedList;
class QTableView;
class SearchResultsModel;

class SearchResultsDialog : public QDialog {
    Q_OBJECT

public:
    // Adds the given items of the answer (in row order) and returns how many were new.
    using AddResults = std::function<int(const std::vector<std::string>& items)>;

    // A dialog listing results (the feed's SearchResults, copied now: the rows, and the items
    // handed on, stay those of the answer as it was now should it change meanwhile). An empty
    // addResults adds nothing. Never fails.
    SearchResultsDialog(const KeyedList& results, AddResults addResults, QWidget* parent = nullptr);

    SearchResultsModel* Model() const { return model_; }
    QTableView* List() const { return list_; }

    // "Aggiungi": the ticked items to the caller, then the end as above.
    void accept() override;

    // Adds the given items to list (an index of the names given to SetLists); how many were new.
    using AddToList = std::function<int(int list, const std::vector<std::string>& items)>;
    // The lists a result's menu (a right click on its row, the Menu key, Shift+F10) offers under
    // "Aggiungi a" (objectName "addToListMenu"): the row's item, chosen, goes to addToList. No
    // names: no menu. The dialog stays open.
    void SetLists(std::vector<QString> names, AddToList addToList);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRowMenu(int row, const QPoint& globalPos);

    AddResults addResults_;
    std::vector<QString> lists_;
    AddToList addToList_;
    SearchResultsModel* model_ = nullptr;
    QTableView* list_ = nullptr;
};
