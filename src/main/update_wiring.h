#pragma once

#include "main/update_gate.h"
#include "main/window_host.h"

namespace quill::market {

// The window and broker sides of the update flow, kept as managed state for the update commands
// and the update task.
struct UpdateWiring {
  UpdateWiring(shell::App& app, broker::Broker& broker) : shell(app), gate(broker) {}
  WindowHost shell;
  BrokerUpdateGate gate;
};

}  // namespace quill::market
