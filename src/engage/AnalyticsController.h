#pragma once
// The game's thin wrapper over the analytics service; every screen logs its events through
// `instance`. Each operation hands one event straight to the service.
#include <string>
#include <vector>

#include "engage/AnalyticsParameter.h"
#include "platform/scene/Behaviour.h"

class AnalyticsController : public Platform::Behaviour {
  public:
    AnalyticsController() = default;
    AnalyticsController(const AnalyticsController&) = delete;
    ~AnalyticsController() override;

    // The controller of the scene, set when its object is created; null before and after.
    static AnalyticsController* instance;

    void Awake() override;
    void OnDestroy() override;

    // One event with one numeric parameter.
    void LogEventCalled(const std::string& eventName, const std::string& parameterName,
                        double value);
    // One event with one text parameter.
    void LogEventCalled(const std::string& eventName, const std::string& parameterName,
                        const std::string& value);
    void LogEventCalled(const std::string& eventName, const std::string& parameterName,
                        const char* value);
    void LogEventWithParameter(const std::string& eventName,
                               const std::vector<AnalyticsParameter>& parameters);
    // An event named after the pack with one text parameter; kept for the service's pack reports.
    void LogEventPackages(const std::string& packName, const std::string& eventName,
                          const std::string& value);
};
