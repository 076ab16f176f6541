// The dialog that asks for a watchlist's name ("Nuova lista", "Rinomina lista"): a label, the
// name field (at most kMaxWatchlistName characters, focused, its text selected), "OK" (default,
// greyed while the field is blank) and "Annulla". UI thread only.
//
// objectNames: "watchlistNameDialog"; "watchlistName" (QLineEdit).
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class WatchlistNameDialog final : public QDialog {
    Q_OBJECT

public:
    // A dialog titled title with name in its field. Never fails.
    WatchlistNameDialog(const QString& title, const QString& name, QWidget* parent = nullptr);

    // The name typed, trimmed of spaces.
    QString Name() const;

private:
    QLineEdit* field_ = nullptr;
};
