// The reset of the system's state, every layer's own reset in turn.
#include "session/SystemReset.h"

#include "core/NumberText.h"
#include "feed/FeedDispatcher.h"
#include "feed/Subscriptions.h"
#include "platform/ProgramVersion.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/ReconnectSchedule.h"
#include "session/ReconnectWake.h"
#include "session/SettingsStore.h"

void ResetSystemState() {
    platform::ResetProgramVersion();
    ResetSeparators();
    ResetFeedState();
    ResetSubscriptions();
    ResetDataSession();
    ResetSettingsStore();
    ResetSessionValues();
    ResetNetworkBringUp();
    ResetReconnectSchedule();
    ResetReconnectWake();
}
