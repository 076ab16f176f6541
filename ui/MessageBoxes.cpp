// The program's message boxes over QMessageBox.
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>

namespace {

// A box over parent's window (so that Qt centres it there and keeps it on that screen), modal
// for the application, deleted by the caller or with its parent.
QMessageBox* MakeBox(QWidget* parent, const QString& text, const QString& caption,
                     QMessageBox::Icon icon) {
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::NoButton,
                                parent != nullptr ? parent->window() : nullptr);
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    return box;
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                    QMessageBox::Icon icon) {
    QPointer<QMessageBox> box = MakeBox(parent, text, caption, icon);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->exec();
    delete box.data();
}

bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
    QPointer<QMessageBox> box = MakeBox(parent, text, caption, QMessageBox::Question);
    QPushButton* yes = box->addButton(QMessageBox::Yes);
    QPushButton* no = box->addButton(QMessageBox::No);
    // Qt's own buttons read "Sì" and "No" with its Italian translations; the program's texts
    // stand whatever translations are loaded.
    yes->setText(QString::fromUtf16(u"S\u00ec"));
    no->setText(QStringLiteral("No"));
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    box->exec();
    if (box.isNull()) {
        return false;
    }
    const bool answer = box->clickedButton() == yes;
    delete box.data();
    return answer;
}
