// The feed's way back to the data server, as an interface that the feed declares and the data
// session implements (session/DataSession.cpp), which owns the connections: what the feed sends,
// whether a session is up, and the start marker that tells the session its handshake has been
// answered. UI thread only.
#pragma once

class DataLink {
public:
    virtual ~DataLink() = default;

    // Sends a command text over the active connection: the plain connection, or queued escaped
    // into the tunnel's next request. A null text or no connection sends nothing; a failed send
    // or a full queue is not reported.
    virtual void SendCommand(const char* text) = 0;

    // Whether a data-server session is up.
    virtual bool IsSessionUp() = 0;

    // The server echoed the handshake's START-MARKER: the session is answering. Never fails.
    virtual void StartMarkerReached() = 0;
};

// The link the feed uses: the one SetDataLink installed (the data session installs its own
// whenever its state is reset), else a blank link that sends nothing, has no session and ignores
// the start marker.
DataLink& CurrentDataLink();

// Installs link (kept, not owned, until the next call); nullptr brings the blank link back.
void SetDataLink(DataLink* link);

// CurrentDataLink().SendCommand(text): what every layer calls to send a client command.
void SendCommand(const char* text);
