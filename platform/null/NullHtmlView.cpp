// The null back-end of the HTML viewer: a record of the operations per view and scripted pages
// in place of fetches, driven by the test through NullHtmlView.h.
#include "platform/null/NullHtmlView.h"

#include <map>

#include "platform/HtmlViewBackend.h"

namespace platform {

namespace {

// Two maps stand in for a browser: one holds a log of operations and the markup now shown for each
// view, the other the scripted pages that all views share. Attach has to come first, because the
// other operations look the view up and do nothing when it is absent. The test's readers also ask
// IsWindow, as the entry of a window that went away without Detach stays until the next Attach.
struct NullView {
    std::vector<null::HtmlOperation> operations;
    std::u16string shown;
};

std::map<std::uint64_t, NullView>& Views() {
    static std::map<std::uint64_t, NullView> views;
    return views;
}

std::map<std::u16string, std::u16string>& Pages() {
    static std::map<std::u16string, std::u16string> pages;
    return pages;
}

NullView* Find(WindowHandle view) {
    auto it = Views().find(view.value);
    return it == Views().end() ? nullptr : &it->second;
}

using Kind = null::HtmlOperation::Kind;

class NullHtmlViewBackend final : public HtmlViewBackend {
public:
    bool IsUiThread() const override { return true; }

    bool Attach(WindowHandle view) override {
        std::erase_if(Views(), [](const auto& e) { return !IsWindow(WindowHandle{e.first}); });
        // Assigning a new NullView, not just looking it up, gives a view under a reused handle an
        // empty log and no markup.
        Views()[view.value] = NullView{};
        return true;
    }
    void Detach(WindowHandle view) override { Views().erase(view.value); }

    void Clear(WindowHandle view) override {
        if (NullView* v = Find(view)) {
            v->operations.push_back({Kind::kClear, {}, 0});
            v->shown.clear();
        }
    }

    void ShowHtml(WindowHandle view, std::u16string_view html) override {
        if (NullView* v = Find(view)) {
            v->operations.push_back({Kind::kShow, std::u16string(html), 0});
            v->shown.assign(html);
        }
    }

    void Navigate(WindowHandle view, std::u16string_view address, std::uint32_t flags) override {
        NullView* v = Find(view);
        if (v == nullptr) {
            return;
        }
        // Logged before the address is judged, so a refused address appears in the record too.
        v->operations.push_back({Kind::kNavigate, std::u16string(address), flags});
        // This test precedes the lookup, so a page scripted for an address that cannot be fetched
        // is not shown by navigating.
        if (!htmlview::IsFetchableAddress(address)) {
            v->shown = htmlview::ErrorPage(address, htmlview::PageFailure::kBadAddress);
            return;
        }
        auto page = Pages().find(std::u16string(address));
        if (page != Pages().end()) {
            v->shown = page->second;
        }
    }

    std::u16string ShownText(WindowHandle view) const override {
        NullView* v = Find(view);
        return v != nullptr ? htmlview::PlainTextOf(v->shown) : std::u16string();
    }
};

}  // namespace

std::unique_ptr<HtmlViewBackend> CreateHtmlViewBackend() {
    return std::make_unique<NullHtmlViewBackend>();
}

namespace null {

std::vector<HtmlOperation> TakeHtmlOperations(WindowHandle view) {
    std::vector<HtmlOperation> taken;
    if (NullView* v = Find(view); v != nullptr && IsWindow(view)) {
        taken.swap(v->operations);
    }
    return taken;
}

std::u16string ShownHtml(WindowHandle view) {
    NullView* v = Find(view);
    return v != nullptr && IsWindow(view) ? v->shown : std::u16string();
}

void SetHtmlPage(std::u16string_view address, std::u16string_view html) {
    // A second call for an address replaces its page, but views already showing the old one keep
    // it, since Navigate copied the markup.
    Pages()[std::u16string(address)] = std::u16string(html);
}

void ClearHtmlPages() {
    Pages().clear();
}

bool FollowHtmlLink(WindowHandle view, std::u16string_view address) {
    return htmlview::FollowLink(view, address);
}

}  // namespace null

}  // namespace platform
