// The application handle of the headless host: events go to the event stream, dialogs answer
// from the script, the state registered by the set-up step lives here.
#pragma once

#include "app/app_handle.hpp"
#include "event_hub.hpp"
#include "scripted_dialogs.hpp"

namespace morvik::test_host {

class HostApp : public app::AppHandle {
public:
    HostApp(EventHub& events, ScriptedDialogs& dialogs) : events_(events), dialogs_(dialogs) {}
    void emit(std::string_view event, const json::Value& payload) override {
        events_.publish(event, payload);
    }
    app::Dialogs& dialogs() override { return dialogs_; }
    app::StateRegistry& registry() override { return registry_; }
    Result<std::filesystem::path> data_folder() override;

private:
    EventHub& events_;
    ScriptedDialogs& dialogs_;
    app::StateRegistry registry_;
};

}  // namespace morvik::test_host
