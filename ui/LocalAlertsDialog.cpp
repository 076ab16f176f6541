// The list of local alerts.
#include "ui/LocalAlertsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "core/Instrument.h"
#include "ui/DesktopAlerts.h"
#include "ui/DialogFrame.h"
#include "ui/LocalAlertsModel.h"
#include "ui/MessageBoxes.h"

LocalAlertsDialog::LocalAlertsDialog(DesktopAlerts& alerts,
                                     std::function<std::vector<AlertInstrument>()> instruments,
                                     QWidget* parent)
    : QDialog(parent), alerts_(alerts), instruments_(std::move(instruments)) {
    setObjectName(QStringLiteral("localAlertsDialog"));
    SetDialogFrame(*this, QStringLiteral("Avvisi locali"));

    model_ = new LocalAlertsModel(alerts_, this);
    list_ = new QTableView;
    list_->setObjectName(QStringLiteral("localAlertsList"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->setWordWrap(false);
    // Tall enough for a few alerts, however few there are now (the width: showEvent).
    constexpr int kRowsShown = 8;
    list_->setMinimumHeight(list_->horizontalHeader()->sizeHint().height() +
                            kRowsShown * list_->verticalHeader()->defaultSectionSize() +
                            2 * list_->frameWidth());

    auto* buttons = new QDialogButtonBox;
    QPushButton* add =
        buttons->addButton(QStringLiteral("&Aggiungi..."), QDialogButtonBox::ActionRole);
    add->setObjectName(QStringLiteral("localAlertsAdd"));
    edit_ = buttons->addButton(QStringLiteral("&Modifica..."), QDialogButtonBox::ActionRole);
    edit_->setObjectName(QStringLiteral("localAlertsEdit"));
    delete_ = buttons->addButton(QStringLiteral("&Elimina"), QDialogButtonBox::ActionRole);
    delete_->setObjectName(QStringLiteral("localAlertsDelete"));
    QPushButton* close = buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("localAlertsClose"));
    close->setDefault(true);
    for (QPushButton* button : {add, edit_, delete_}) {
        button->setAutoDefault(false);
    }
    connect(add, &QPushButton::clicked, this, &LocalAlertsDialog::AddAlert);
    connect(edit_, &QPushButton::clicked, this, &LocalAlertsDialog::EditAlert);
    connect(delete_, &QPushButton::clicked, this, &LocalAlertsDialog::DeleteAlert);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(list_, &QTableView::doubleClicked, this, &LocalAlertsDialog::EditAlert);
    connect(model_, &QAbstractItemModel::modelReset, this, &LocalAlertsDialog::EnableButtons);
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LocalAlertsDialog::EnableButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    EnableButtons();
    if (model_->rowCount() > 0) {
        list_->setCurrentIndex(model_->index(0, 0));
    }
    list_->setFocus();
    SizeDialogToContents(*this);
}

void LocalAlertsDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous() && !sizedAtShow_) {
        // Wide enough for every column of the alerts there are, measured in the fonts shown
        // (SizeDialogToContents keeps it on the screen).
        sizedAtShow_ = true;
        QHeaderView* header = list_->horizontalHeader();
        header->setStretchLastSection(false);
        list_->resizeColumnsToContents();
        const int width = header->length() + 2 * list_->frameWidth() +
                          list_->verticalScrollBar()->sizeHint().width();
        header->setStretchLastSection(true);
        list_->setMinimumWidth(width);
        SizeDialogToContents(*this);
    }
    QDialog::showEvent(event);
}

int LocalAlertsDialog::CurrentRow() const {
    const QModelIndex current = list_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void LocalAlertsDialog::EnableButtons() {
    const bool chosen = CurrentRow() >= 0;
    edit_->setEnabled(chosen);
    delete_->setEnabled(chosen);
}

void LocalAlertsDialog::AddAlert() {
    LocalAlertDialog dialog(instruments_ ? instruments_() : std::vector<AlertInstrument>{}, nullptr,
                            this);
    if (dialog.exec() == QDialog::Accepted && alerts_.Add(dialog.Alert())) {
        list_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    }
}

void LocalAlertsDialog::EditAlert() {
    const int row = CurrentRow();
    if (row < 0 || row >= alerts_.Alerts().Count()) {
        return;
    }
    const LocalAlert alert = alerts_.Alerts().At(row);
    const int id = alerts_.Alerts().IdAt(row);
    AlertInstrument instrument{alert.code, alert.name, 0, 0};
    if (const Instrument* quote = alerts_.Alerts().Quote(alert.code)) {
        instrument.lastPrice = quote->lastPrice;
        instrument.percentChange = quote->percentChange;
    }
    LocalAlertDialog dialog({instrument}, &alert, this);
    // The alert may have gone while the dialog was open (the list is edited elsewhere too).
    if (dialog.exec() == QDialog::Accepted) {
        const int index = alerts_.Alerts().IndexOfId(id);
        if (index >= 0 && alerts_.Replace(index, dialog.Alert())) {
            list_->setCurrentIndex(model_->index(index, 0));
        }
    }
}

void LocalAlertsDialog::DeleteAlert() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    const int id = alerts_.Alerts().IdAt(row);
    const QString name = model_->data(model_->index(row, 0), Qt::DisplayRole).toString();
    if (!AskYesNo(this, QStringLiteral("Eliminare l'avviso su \"%1\"?").arg(name),
                  QStringLiteral("Confermare"))) {
        return;
    }
    const int index = alerts_.Alerts().IndexOfId(id);
    if (index >= 0 && alerts_.Remove(index) && model_->rowCount() > 0) {
        list_->setCurrentIndex(model_->index(std::min(index, model_->rowCount() - 1), 0));
    }
}
