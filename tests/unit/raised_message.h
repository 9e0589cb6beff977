#pragma once

#include <optional>
#include <string>

// The message of the E that the action raises, or nothing when it raises none.
template<typename E, typename Action>
std::optional<std::string> raised_message(Action&& action)
{
    try {
        action();
    } catch (const E& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}
