/*
 * Checks win32::show_command, which picks the form's first show command from its stored window
 * state and the launcher's optional one, against a table. Each row is traced in turn, and a
 * failure names both inputs.
 */
#include <optional>

#include <gtest/gtest.h>

#include "platform/win32/show_state.h"

namespace {

struct ShowCase {
    TWindowState stored;
    // Empty when the launcher gave no show command; the failure message then prints -1.
    std::optional<int> launcher;
    int command;
};

// A start minimised or maximised wins over the stored state; a normal start,
// a hidden one or none leaves it.
TEST(ShowCommand, TakesTheLaunchersMinimisedOrMaximisedOverTheStoredState)
{
    // For example, a maximised store with SW_SHOWNORMAL or SW_HIDE from the launcher still yields
    // SW_SHOWMAXIMIZED.
    constexpr ShowCase cases[] = {
        { TWindowState::wsNormal, std::nullopt, SW_SHOWNORMAL },
        { TWindowState::wsMinimized, std::nullopt, SW_SHOWMINIMIZED },
        { TWindowState::wsMaximized, std::nullopt, SW_SHOWMAXIMIZED },
        { TWindowState::wsNormal, SW_SHOWMINNOACTIVE, SW_SHOWMINNOACTIVE },
        { TWindowState::wsMaximized, SW_SHOWMINIMIZED, SW_SHOWMINIMIZED },
        { TWindowState::wsNormal, SW_MINIMIZE, SW_MINIMIZE },
        { TWindowState::wsMinimized, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED },
        { TWindowState::wsMaximized, SW_SHOWNORMAL, SW_SHOWMAXIMIZED },
        { TWindowState::wsMinimized, SW_SHOWDEFAULT, SW_SHOWMINIMIZED },
        { TWindowState::wsNormal, SW_HIDE, SW_SHOWNORMAL },
        { TWindowState::wsMaximized, SW_HIDE, SW_SHOWMAXIMIZED },
    };
    for (const ShowCase& row : cases)
        EXPECT_EQ(win32::show_command(row.stored, row.launcher), row.command)
            << "stored " << static_cast<int>(row.stored) << ", launcher " << (row.launcher ? *row.launcher : -1);
}

}
