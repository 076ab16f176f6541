// The program's message boxes: a text, a caption and an icon (information, warning, error) with
// one "OK", and a question with "Sì" and "No". Each is a QMessageBox, modal, in the desktop font,
// centred on its parent's window and kept on its screen; its own event loop keeps the window
// and the feed running while it is up. UI thread only.
//
// The box is made on the heap and watched: when the parent goes while the box is up (something
// handled inside the box's loop can delete it), the box goes with it and the call returns as if
// the box had been closed.
#pragma once

#include <QMessageBox>
#include <QString>

// The captions the program's boxes carry.
inline constexpr char16_t kInformationCaption[] = u"Informazioni";
inline constexpr char16_t kErrorCaption[] = u"Errore";
inline constexpr char16_t kWarningCaption[] = u"Attenzione !";
inline constexpr char16_t kConfirmCaption[] = u"Confermare";
inline constexpr char16_t kSettingsCaption[] = u"Impostazioni";

// Shows text under caption with icon and an "OK" button over parent (nullptr: no parent, centred
// on the screen) and returns when the box is closed. Nothing to report on failure.
void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                    QMessageBox::Icon icon);

// Asks text under caption with the question icon and the buttons "Sì" and "No" ("Sì" the default,
// "No" the escape button) over parent. True only for "Sì": closing the box, Escape, or the box
// going with its parent give false.
bool AskYesNo(QWidget* parent, const QString& text, const QString& caption);
