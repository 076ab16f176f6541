// The results dialog.
#include "ui/SearchResultsDialog.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/DialogFrame.h"
#include "ui/SearchResultsModel.h"

namespace {

// Rows the list shows at least (an empty answer too) and at most before it scrolls, as it opens.
constexpr int kFewestRows = 6;
constexpr int kMostRows = 16;

// The results list: Space (and Select) tick the current row, whichever column it is in; its size
// hint is what the full names and markets need.
class ResultsView final : public QTableView {
public:
    explicit ResultsView(SearchResultsModel* model) : model_(model) {}

    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const int width = contentWidth_ + frame + bar;
        const int rows = std::clamp(model_->rowCount(), kFewestRows, kMostRows);
        const int height = horizontalHeader()->sizeHint().height() +
                           rows * verticalHeader()->defaultSectionSize() + frame;
        return {width, height};
    }

    // The columns as wide as their texts; the name column then stretches over what is left.
    void FitColumns() {
        horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        resizeColumnsToContents();
        contentWidth_ = columnWidth(SearchResultsModel::kNameColumn) +
                        columnWidth(SearchResultsModel::kMarketColumn);
        horizontalHeader()->setSectionResizeMode(SearchResultsModel::kNameColumn,
                                                 QHeaderView::Stretch);
        horizontalHeader()->setSectionResizeMode(SearchResultsModel::kMarketColumn,
                                                 QHeaderView::ResizeToContents);
        updateGeometry();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool tick = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
        if (tick && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (currentIndex().isValid()) {
                model_->ToggleRow(currentIndex().row());
            }
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    SearchResultsModel* model_;
    int contentWidth_ = 0;
};

// Shows a cell's whole text as its tool tip while the cell is too narrow for it.
class CutTextToolTips final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const bool cut = index.isValid() && sizeHint(option, index).width() > option.rect.width();
        const QString text = cut ? index.data(Qt::DisplayRole).toString() : QString();
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        event->setAccepted(!text.isEmpty());
        return true;
    }
};

}  // namespace

SearchResultsDialog::SearchResultsDialog(const KeyedList& results, AddResults addResults,
                                         QWidget* parent)
    : QDialog(parent), addResults_(std::move(addResults)) {
    setObjectName(QStringLiteral("searchResultsDialog"));
    SetDialogFrame(*this, QStringLiteral("Risultati ricerca"));

    auto* intro = new QLabel(
        QStringLiteral("Contrassegnare i titoli da aggiungere al Portfolio e premere Aggiungi."));
    intro->setObjectName(QStringLiteral("searchResultsIntro"));
    intro->setWordWrap(true);
    intro->setMinimumWidth(intro->fontMetrics().averageCharWidth() * 36);

    model_ = new SearchResultsModel(results, this);
    auto* view = new ResultsView(model_);
    list_ = view;
    list_->setObjectName(QStringLiteral("searchResultsList"));
    list_->setModel(model_);
    list_->setItemDelegate(new CutTextToolTips(list_));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSortingEnabled(false);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setSectionsClickable(false);
    view->FitColumns();
    // Space has a row to tick from the start; the row is selected once the user moves.
    if (model_->rowCount() > 0) {
        list_->selectionModel()->setCurrentIndex(model_->index(0, SearchResultsModel::kNameColumn),
                                                 QItemSelectionModel::NoUpdate);
    }

    QDialogButtonBox* buttons = MakeDialogButtons(*this, QStringLiteral("searchResultsButtons"),
                                                  QStringLiteral("Aggiungi"));
    // Space on a focused button would press it: the focus stays on the list, Enter and Escape
    // reach the buttons.
    for (QAbstractButton* button : buttons->buttons()) {
        button->setFocusPolicy(Qt::NoFocus);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);

    list_->setFocus();
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    SizeDialogToContents(*this);
}

void SearchResultsDialog::accept() {
    const int added = addResults_ ? addResults_(model_->TickedItems()) : 0;
    done(added > 0 ? QDialog::Accepted : QDialog::Rejected);
}

// --- A result's menu: "Aggiungi a" a list.

void SearchResultsDialog::SetLists(std::vector<QString> names, AddToList addToList) {
    lists_ = std::move(names);
    addToList_ = std::move(addToList);
}

bool SearchResultsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && !lists_.empty()) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        int row = -1;
        QPoint at = menuEvent->globalPos();
        if (menuEvent->reason() == QContextMenuEvent::Mouse && watched == list_->viewport()) {
            row = list_->indexAt(menuEvent->pos()).row();
        } else if (list_->currentIndex().isValid()) {
            // From the keyboard: at the current row's lower left.
            row = list_->currentIndex().row();
            const QRect cell = list_->visualRect(list_->currentIndex());
            at = list_->viewport()->mapToGlobal(cell.bottomLeft());
        }
        if (row >= 0) {
            ShowRowMenu(row, at);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SearchResultsDialog::ShowRowMenu(int row, const QPoint& globalPos) {
    const QByteArray item =
        model_->data(model_->index(row, 0), SearchResultsModel::kResultItemRole).toByteArray();
    QMenu menu(this);
    QMenu* lists = menu.addMenu(QStringLiteral("Aggiungi &a"));
    lists->setObjectName(QStringLiteral("addToListMenu"));
    for (std::size_t k = 0; k < lists_.size(); ++k) {
        QString name = lists_[k];
        QAction* action = lists->addAction(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(static_cast<int>(k));
    }
    QAction* chosen = menu.exec(globalPos);
    if (chosen != nullptr && chosen->data().isValid() && addToList_) {
        addToList_(chosen->data().toInt(), {item.toStdString()});
    }
}
