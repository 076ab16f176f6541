// The scripted message boxes of the null back-end: every box is recorded, and its answer comes
// from the handler the test set, else from the queue of scripted answers, else the box's default
// button (what pressing Enter gives). Boxes need the window system started on the calling thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace platform::null {

struct ShownMessageBox {
    WindowHandle owner;
    std::u16string text;
    std::u16string caption;
    MessageBoxStyle style = 0;
};

// Queues answers for the next boxes, in order. An answer that is not one of the box's buttons is
// replaced by the box's close answer (IDCANCEL, IDNO, or IDOK for OK alone).
void ScriptMessageBoxAnswers(std::vector<int> answers);

// Called for each box before the queue is looked at, while the box is "up": it may pump messages
// to stand for the nested loop. Its answer is checked as a scripted one; an empty handler is
// removed.
void SetMessageBoxHandler(std::function<int(const ShownMessageBox&)> handler);

// The boxes shown since the last call, oldest first; the record is cleared.
std::vector<ShownMessageBox> TakeShownMessageBoxes();

// Forgets the handler, the queued answers and the record.
void ResetMessageBoxes();

}  // namespace platform::null
