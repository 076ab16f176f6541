// The box that gives the user an address to open by hand when no browser could be started: the
// text, the address under it as a read-only, selected line the user can copy, "Copia" (the address
// to the clipboard) and "OK". A modal QDialog in the program's dialog frame, centred on its
// parent's window. UI thread only.
//
// objectNames: "addressBox" (the dialog), "addressText" (the address's line), "copyAddress"
// (the "Copia" button).
#pragma once

#include <QString>

class QWidget;

// Shows text and address under caption over parent (nullptr: centred on the screen) and returns
// when the box is closed; the box goes with its parent when that is deleted meanwhile. Nothing to
// report on failure.
void ShowAddressBox(QWidget* parent, const QString& text, const QString& caption,
                    const QString& address);
