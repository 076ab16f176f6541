// The program's MainWindow as the login steps see it: a "LIRNATO" window that keeps each
// WM_SET_STATUS text it is sent, for tests of the sequences that report their progress there.
#pragma once

#include <string>
#include <vector>

#include "platform/Window.h"
#include "ui/ApplicationShell.h"
#include "ui/Commands.h"

// Registers the class and creates MainWindow; each status text is appended to *texts, which must
// outlive the window. False when either step fails (MainWindow is then kNoWindow).
inline bool CreateStatusMainWindow(std::vector<std::string>* texts) {
    const bool registered = platform::RegisterWindowClass(
        u"LIRNATO",
        [texts](platform::WindowHandle w, platform::Message m, platform::WParam wp,
                platform::LParam lp) -> platform::LResult {
            if (m == WM_SET_STATUS) {
                texts->emplace_back(reinterpret_cast<const char*>(lp));
                return 0;
            }
            return platform::DefaultWindowProcedure(w, m, wp, lp);
        });
    if (!registered) {
        return false;
    }
    platform::WindowSpec spec;
    spec.className = u"LIRNATO";
    MainWindow = platform::CreateWindow(spec);
    return static_cast<bool>(MainWindow);
}
