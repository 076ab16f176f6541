// The watchlist name dialog.
#include "ui/WatchlistNameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DialogFrame.h"
#include "ui/WatchlistNames.h"

WatchlistNameDialog::WatchlistNameDialog(const QString& title, const QString& name, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("watchlistNameDialog"));
    SetDialogFrame(*this, title);
    auto* label = new QLabel(QStringLiteral("&Nome della lista:"));
    field_ = new QLineEdit(name);
    field_->setObjectName(QStringLiteral("watchlistName"));
    field_->setMaxLength(static_cast<int>(kMaxWatchlistName));
    field_->setMinimumWidth(field_->fontMetrics().averageCharWidth() *
                            static_cast<int>(kMaxWatchlistName));
    field_->selectAll();
    label->setBuddy(field_);
    QDialogButtonBox* buttons =
        MakeDialogButtons(*this, QStringLiteral("watchlistNameButtons"), QStringLiteral("OK"));
    QPushButton* ok = DialogOkButton(*buttons);
    auto follow = [ok, this] {
        if (ok != nullptr) {
            ok->setEnabled(!Name().isEmpty());
        }
    };
    connect(field_, &QLineEdit::textChanged, this, follow);
    follow();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(buttons);
    field_->setFocus();
    SizeDialogToContents(*this);
    FixDialogSize(*this);
}

QString WatchlistNameDialog::Name() const {
    return field_->text().trimmed();
}
