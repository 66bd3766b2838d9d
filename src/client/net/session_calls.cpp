// The session's call table: empty until the program's start-up installs the
// real functions, so that no object of the network layer names a function
// of a folder above it.
#include "net/session.h"

#include "net/client_messages.h"

SessionCalls sessionCalls{};

namespace {

// The table and the view source as installed, which a test's reset puts
// back after it replaced entries.
SessionCalls installedSessionCalls{};
ClientViewSource installedViewSource{};

} // namespace

void InstallSessionCalls(const SessionCalls* calls, const ClientViewSource* viewSource)
{
    installedSessionCalls = *calls;
    installedViewSource = *viewSource;
    ResetSessionCalls();
}

void ResetSessionCalls()
{
    sessionCalls = installedSessionCalls;
    clientViewSource = installedViewSource;
}
