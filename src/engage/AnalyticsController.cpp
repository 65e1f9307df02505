/*
 * Passes each logging call on to AnalyticsSink and drops the returned success flag, since the sink
 * logs its own failures. Awake claims the shared instance pointer and both OnDestroy and the
 * destructor release it, so callers test it for null.
 */
#include "engage/AnalyticsController.h"

#include "engage/AnalyticsSink.h"
#include "platform/loop/StaticState.h"

AnalyticsController* AnalyticsController::instance = nullptr;

namespace {
const Platform::StaticState::Reset registered{[] { AnalyticsController::instance = nullptr; }};
}  // namespace

AnalyticsController::~AnalyticsController() {
    Platform::StaticState::Release(instance, this);
}

void AnalyticsController::Awake() {
    Platform::StaticState::Claim(instance, this);
}

void AnalyticsController::OnDestroy() {
    Platform::StaticState::Release(instance, this);
}

// The value is kept as a number, so an int 1 passed here is reported as 1.0; an integer kind needs
// LogEventWithParameter.
void AnalyticsController::LogEventCalled(const std::string& eventName,
                                         const std::string& parameterName, double value) {
    AnalyticsSink::LogEvent(eventName, {AnalyticsParameter(parameterName, value)});
}

void AnalyticsController::LogEventCalled(const std::string& eventName,
                                         const std::string& parameterName,
                                         const std::string& value) {
    AnalyticsSink::LogEvent(eventName, {AnalyticsParameter(parameterName, value)});
}

// value must not be null, as a std::string is built from it.
void AnalyticsController::LogEventCalled(const std::string& eventName,
                                         const std::string& parameterName, const char* value) {
    LogEventCalled(eventName, parameterName, std::string(value));
}

void AnalyticsController::LogEventWithParameter(const std::string& eventName,
                                                const std::vector<AnalyticsParameter>& parameters) {
    AnalyticsSink::LogEvent(eventName, parameters);
}

// The pack name becomes the event and eventName its parameter: ("Animals", "Opened", "1") logs
// event Animals with Opened set to the text "1".
void AnalyticsController::LogEventPackages(const std::string& packName,
                                           const std::string& eventName, const std::string& value) {
    AnalyticsSink::LogEvent(packName, {AnalyticsParameter(eventName, value)});
}
