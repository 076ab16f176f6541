// What a receive loop hands the UI thread, as the connection tests watch it: each notice (the data
// notice or the loss notice) is kept with the bytes the connection's buffer held when it was
// handled and whether it was handled on the UI thread, and the buffer is then consumed or left as
// the test says. Works on either main-loop back-end; the connection is reached through the
// functions the test passes.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/ReceiveBuffer.h"
#include "net/TcpConnection.h"
#include "platform/MainLoop.h"

struct Notice {
    FeedNotice what;    // kFeedDataNotice or kFeedLossNotice
    std::string bytes;  // what the buffer held when the notice was handled
    bool onUiThread;    // handled where the framing runs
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

    // The handler to give a receive loop: records each notice. The recorder must outlive the loop.
    FeedNoticeHandler Handler() {
        return [this](FeedNotice what) { Record(what); };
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
    // Whether every notice so far was handled on the UI thread.
    bool AllOnUiThread() {
        for (const Notice& n : All()) {
            if (!n.onUiThread) {
                return false;
            }
        }
        return true;
    }

private:
    void Record(FeedNotice what) {
        ReceiveBuffer* buffer = lockBuffer_();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            notices_.push_back({what,
                                std::string(buffer->data, static_cast<std::size_t>(buffer->fill)),
                                platform::IsUiThread()});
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
