// The window a receive loop hands its notices to, as the connection tests watch it: each
// notice (the data notice or the loss notice) is kept with the bytes the connection's buffer held
// when it was handled, and the buffer is then consumed or left as the test says. Works on either
// window-system back-end; the connection is reached through the functions the test passes.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/ReceiveBuffer.h"
#include "net/TcpConnection.h"
#include "platform/Window.h"

struct Notice {
    platform::WParam what;  // kFeedDataNotice or kFeedLossNotice
    platform::LParam from;  // the connection that sent it
    std::string bytes;      // what the buffer held when the notice was handled
};

class NoticeRecorder {
public:
    // lockBuffer gives the buffer to read (taking its lock where the test wants it taken);
    // unlockBuffer, when given, releases it after each notice.
    explicit NoticeRecorder(std::function<ReceiveBuffer*()> lockBuffer,
                            std::function<void()> unlockBuffer = {})
        : lockBuffer_(std::move(lockBuffer)), unlockBuffer_(std::move(unlockBuffer)) {}
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    // Registers className and creates a window of it that records each message as a notice;
    // other messages get the default handling. kNoWindow when either step fails. The recorder
    // must outlive the window.
    platform::WindowHandle Open(std::u16string_view className, platform::Message message) {
        const bool registered = platform::RegisterWindowClass(
            className,
            [this, message](platform::WindowHandle w, platform::Message m, platform::WParam wp,
                            platform::LParam lp) -> platform::LResult {
                if (m != message) {
                    return platform::DefaultWindowProcedure(w, m, wp, lp);
                }
                Record(wp, lp);
                return 0;
            });
        if (!registered) {
            return platform::kNoWindow;
        }
        platform::WindowSpec spec;
        spec.className = className;
        return platform::CreateWindow(spec);
    }

    // What is done with the buffer after each notice is kept; by default it is cleared, as
    // framing leaves nothing complete.
    void OnNotice(std::function<void(ReceiveBuffer&)> handle) { onNotice_ = std::move(handle); }

    std::vector<Notice> All() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }
    std::size_t Count() { return All().size(); }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.clear();
    }

    // The bytes of the data notices, joined.
    std::string Delivered() {
        std::string all;
        for (const Notice& n : All()) {
            if (n.what == kFeedDataNotice) {
                all += n.bytes;
            }
        }
        return all;
    }
    int LossNotices() {
        int count = 0;
        for (const Notice& n : All()) {
            count += n.what == kFeedLossNotice ? 1 : 0;
        }
        return count;
    }

private:
    void Record(platform::WParam what, platform::LParam from) {
        ReceiveBuffer* buffer = lockBuffer_();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            notices_.push_back(
                {what, from, std::string(buffer->data, static_cast<std::size_t>(buffer->fill))});
        }
        // Outside the list's lock: the handler may look at the notices so far.
        if (onNotice_) {
            onNotice_(*buffer);
        } else {
            buffer->Clear();
        }
        if (unlockBuffer_) {
            unlockBuffer_();
        }
    }

    std::function<ReceiveBuffer*()> lockBuffer_;
    std::function<void()> unlockBuffer_;
    std::function<void(ReceiveBuffer&)> onNotice_;
    std::mutex mutex_;
    std::vector<Notice> notices_;
};
