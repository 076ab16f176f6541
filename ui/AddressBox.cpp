// The box with an address to copy.
#include "ui/AddressBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DialogFrame.h"

void ShowAddressBox(QWidget* parent, const QString& text, const QString& caption,
                    const QString& address) {
    QPointer<QDialog> dialog = new QDialog(parent != nullptr ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("addressBox"));
    SetDialogFrame(*dialog, caption);
    dialog->setWindowModality(Qt::ApplicationModal);

    auto* label = new QLabel(text, dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto* line = new QLineEdit(address, dialog);
    line->setObjectName(QStringLiteral("addressText"));
    line->setReadOnly(true);
    line->setCursorPosition(0);
    line->selectAll();
    label->setBuddy(line);

    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copia"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyAddress"));
    copy->setAutoDefault(false);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(copy, &QPushButton::clicked, dialog,
                     [address] { QGuiApplication::clipboard()->setText(address); });

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(line);
    layout->addWidget(buttons);
    SizeDialogToContents(*dialog);
    line->setFocus();
    dialog->exec();
    delete dialog.data();
}
