// The installed data link, the blank one, and SendCommand over it.
#include "feed/DataLink.h"

namespace {

class BlankDataLink final : public DataLink {
public:
    void SendCommand(const char*) override {}
    bool IsSessionUp() override { return false; }
    void StartMarkerReached() override {}
};

BlankDataLink Blank;
DataLink* Installed = &Blank;

}  // namespace

DataLink& CurrentDataLink() {
    return *Installed;
}

void SetDataLink(DataLink* link) {
    Installed = link != nullptr ? link : &Blank;
}

void SendCommand(const char* text) {
    Installed->SendCommand(text);
}
