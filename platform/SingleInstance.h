// One running program per user: the first start claims a per-user local name, later starts find
// it, ask the first to bring its main window forward, and learn that it runs. The claim is made
// by the back-end linked into the program (Qt: a local socket only the user can reach; null: a
// table inside the process, for tests).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The local name for the user running the process and the window class: "lirnato-<user>-<class>",
// with every character outside A-Z a-z 0-9 . _ - replaced by "_" (the user is the login name,
// else the numeric user id).
std::string SingleInstanceName(std::u16string_view windowClass);

// Claims the name. Returns false when another instance holds it: that instance has been asked to
// come forward (its activate runs on its UI thread) and this one should end. Returns true when
// this process is the first; then activate is called on the UI thread for every later start,
// until ReleaseSingleInstance. A claim that can't be set up (no socket, for instance) also
// returns true: the program then runs without the check rather than not at all.
bool ClaimSingleInstance(std::u16string_view windowClass, std::function<void()> activate);

// Gives the name up (at the end of the program); nothing happens when it is not held.
void ReleaseSingleInstance();

}  // namespace platform
