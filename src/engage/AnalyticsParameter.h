#pragma once
// One named value of an analytics event. The kind of the value is part of what is reported: 1.0
// (a number), 1 (an integer) and "1" (a text) are three different parameters to the service.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

struct AnalyticsParameter {
    using Value = std::variant<double, std::int64_t, std::string>;

    AnalyticsParameter(std::string parameterName, double number)
        : name(std::move(parameterName)), value(number) {}
    AnalyticsParameter(std::string parameterName, int integer)
        : name(std::move(parameterName)), value(static_cast<std::int64_t>(integer)) {}
    AnalyticsParameter(std::string parameterName, std::int64_t integer)
        : name(std::move(parameterName)), value(integer) {}
    AnalyticsParameter(std::string parameterName, std::string text)
        : name(std::move(parameterName)), value(std::move(text)) {}
    AnalyticsParameter(std::string parameterName, const char* text)
        : name(std::move(parameterName)), value(std::string(text)) {}

    std::string name;
    Value value;
};
