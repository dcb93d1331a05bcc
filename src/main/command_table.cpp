/*
 * Lists each command the dispatcher knows by its name, with its frame, whether the frame runs on
 * the main thread or as a task, and the capability a caller needs. The two market commands also
 * carry a longest call length and the refusal given to a call beyond it.
 */
#include "main/command_table.h"

#include "broker/wallet_request.h"
#include "metrics/metrics.h"

namespace quill::commands {
namespace {

// The three-field entries leave the length limit and its refusal to Command's defaults.
constexpr Command kCommands[] = {
    {"wallet_request", as_task(wallet_request_frame), Capability::kMarket,
     broker::kLongestRequestCall, wallet_request_too_long},
    {"desktop_metrics", on_main_thread(desktop_metrics_frame), Capability::kMarket,
     metrics::kLongestSampleCall, desktop_metrics_too_long},
    {"wallet_ready", on_main_thread(wallet_ready_frame), Capability::kWallet},
    {"wallet_result", on_main_thread(wallet_result_frame), Capability::kWallet},
    {"wallet_finished", on_main_thread(wallet_finished_frame), Capability::kWallet},
    {"wallet_cancel", on_main_thread(wallet_cancel_frame), Capability::kWallet},
    {"wallet_session", on_main_thread(wallet_session_frame), Capability::kWallet},
    {"wallet_context", as_task(wallet_context_frame), Capability::kWallet},
    {"wallet_visible", as_task(wallet_visible_frame), Capability::kWallet},
    {"wallet_visit", as_task(wallet_visit_frame), Capability::kWallet},
    {"wallet_protection", as_task(wallet_protection_frame), Capability::kWallet},
    {"storage_get", as_task(storage_get_frame), Capability::kWallet},
    {"storage_set", as_task(storage_set_frame), Capability::kWallet},
    {"storage_delete", as_task(storage_delete_frame), Capability::kWallet},
    {"wallet_contracts", as_task(wallet_contracts_frame), Capability::kWallet},
    {"update_ready", on_main_thread(update_ready_frame), Capability::kUpdater},
    {"update_dismiss", on_main_thread(update_dismiss_frame), Capability::kUpdater},
    {"update_install", as_task(update_install_frame), Capability::kUpdater},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole program.
std::span<const Command> command_table() { return kCommands; }

}  // namespace quill::commands
