// Alert setup: dialog 133 and the SetAlert page.
#include "ui/AlertSetup.h"

void ResetAlertSettings() {}

int ShowAlertDialog(platform::WindowHandle owner, Instrument* instrument) {
    (void)owner;
    (void)instrument;
    return 2;
}
