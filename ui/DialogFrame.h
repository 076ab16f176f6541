// What every dialog of the program shares: the frame (a dialog window with its title and a close
// button only: no minimise, maximise or context-help button) and the size it opens with (its
// contents' size in the desktop font, never less, at most the screen's available area).
#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QString;

// Gives dialog the program's dialog frame and title, and keeps it centred on its parent window
// while the window manager is still placing that window (a dialog opened at the program's start
// would else be centred on where the window was before it was placed), until the user moves the
// dialog. Never fails.
void SetDialogFrame(QDialog& dialog, const QString& title);

// Sizes dialog to its contents as laid out in the font it now has and makes that its minimum
// size, bounded by the available area of the screen it will open on (then its lists scroll).
// Call once its widgets are in place. Never fails.
void SizeDialogToContents(QDialog& dialog);

// Keeps dialog at its contents' size, as a dialog without a list to grow: the window manager then
// offers no resizing and no maximise button. Call after SizeDialogToContents. Never fails.
void FixDialogSize(QDialog& dialog);

// The dialog's buttons: okText, the default, which accepts it, and "Annulla", which rejects it,
// in a button box named objectName. The caller puts the box into the dialog's layout. Never fails.
QDialogButtonBox* MakeDialogButtons(QDialog& dialog, const QString& objectName,
                                    const QString& okText);

// The button of buttons that accepts the dialog (MakeDialogButtons' okText), to be enabled and
// disabled as the dialog's fields allow; nullptr when buttons has none.
QPushButton* DialogOkButton(const QDialogButtonBox& buttons);
