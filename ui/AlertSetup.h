// Alert setup: dialog 133 "Imposta Alert" for an instrument (condition, thresholds, SMS or e-mail,
// recipient), the choices kept for the next alert of the run, and the alert server's SetAlert page
// shown in the WebView with all of it in the address. UI thread only.
#pragma once

#include "platform/Window.h"

class Instrument;

// Puts the remembered choices back to their start values (no instrument, first condition, SMS,
// empty recipient).
void ResetAlertSettings();

// Runs the dialog over owner for instrument; on OK shows the SetAlert page. Returns the dialog's
// result: 1 OK, 2 cancel.
int ShowAlertDialog(platform::WindowHandle owner, Instrument* instrument);
