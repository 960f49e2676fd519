#pragma once

#include <optional>

// One option button of a group read from its stored switch: on chooses it, off clears it when
// it is the chosen one, missing leaves the choice as it is.
template <typename Choice>
void readOption(std::optional<bool> on, Choice value, std::optional<Choice>& chosen)
{
    if (!on)
        return;
    if (*on)
        chosen = value;
    else if (chosen == value)
        chosen.reset();
}
