#pragma once

#include "broker/broker.h"
#include "updates/update_host.h"

namespace quill::market {

// The broker's side of the update flow.
class BrokerUpdateGate final : public updates::BrokerGate {
 public:
  explicit BrokerUpdateGate(broker::Broker& broker) : broker_(broker) {}

  bool begin_restart_if_idle(const std::function<bool()>& no_recovery_record) override;
  void clear_restart() override;

 private:
  broker::Broker& broker_;
};

}  // namespace quill::market
