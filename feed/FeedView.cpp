// The installed feed view, and the blank one that stands in without a screen.
#include "feed/FeedView.h"

namespace {

class BlankFeedView final : public FeedView {
public:
    void ShowQuoteLine(const char*, int) override {}
    RowRange VisibleRows() override { return {}; }
    Instrument* RowInstrument(int) override { return nullptr; }
    Instrument* ShownDetailsInstrument() override { return nullptr; }
    bool RowsShownWithDetails() override { return false; }
    void ShowStartMarker() override {}
    void ShowConnectionInfo() override {}
    void ShowServerMessage(std::u16string_view) override {}
    void ShowSearchResults() override {}
};

BlankFeedView Blank;
FeedView* Installed = &Blank;

}  // namespace

FeedView& CurrentFeedView() {
    return *Installed;
}

void SetFeedView(FeedView* view) {
    Installed = view != nullptr ? view : &Blank;
}
