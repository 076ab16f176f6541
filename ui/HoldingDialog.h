// The dialog of a holding ("Posizione..." in the row menu of My Securities): the instrument's
// name, the quantity held, the purchase price and the purchase date (optional, GG/MM/AAAA).
// Numbers are typed with the decimal comma (a "." is taken too). OK is enabled while the fields
// make sense: the quantity a number above zero with a purchase price of zero or more and a date
// that is one or none, or the quantity empty (which removes the holding). The first empty field
// has the focus. Objects by name: "holdingDialog", "holdingQuantity", "holdingPrice",
// "holdingDate", "holdingButtons".
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "ui/HoldingsText.h"

class QLineEdit;
class QPushButton;

class HoldingDialog : public QDialog {
    Q_OBJECT

public:
    // For code (8-bit) shown as displayName, with current's values in the fields (nullptr: empty
    // fields).
    HoldingDialog(const std::string& code, const QString& displayName, const Holding* current,
                  QWidget* parent = nullptr);

    // After OK: the holding typed, or nullopt when the quantity was left empty (no holding).
    std::optional<Holding> Result() const;

    // A number as the user types it ("1.234,5", "12,5", "12.5"); nullopt for none, a negative or a
    // number beyond kMaxHoldingNumber.
    static std::optional<double> ParseTypedNumber(const QString& text);
    // A date typed GG/MM/AAAA (or AAAA-MM-GG) as AAAA-MM-GG; "" for an empty text; nullopt for
    // one that is no date.
    static std::optional<std::string> ParseTypedDate(const QString& text);

private:
    void Check();

    std::string code_;
    QLineEdit* quantity_;
    QLineEdit* price_;
    QLineEdit* date_;
    QPushButton* ok_ = nullptr;
};
