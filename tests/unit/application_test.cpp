/*
 * Checks that Application->Dispatch passes any exception escaping a handler to OnException with
 * its sender and keeps running. It also checks that TApplication::LoadMainIcon prefers an ICO
 * entry in the resource list over the executable's icon, and goes back to the executable's once
 * the entry is gone.
 */
#include "platform/application.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/button.h"
#include "platform/exception.h"
#include "platform/resources/resource_list.h"

#include "icon_fixture.h"
#include "scoped_state.h"

namespace {

// Replaces the error dialog for one test.
class ReportedErrors {
public:
    ReportedErrors()
    {
        // Each report is appended in order, so a test can compare both lists whole.
        Application->OnException = [this](TObject& sender, const std::exception& error) {
            senders.push_back(&sender);
            messages.emplace_back(error.what());
        };
    }
    // Clearing the hook gives later tests the default error handling back.
    ~ReportedErrors() { Application->OnException = nullptr; }
    // Copies are refused because the installed hook captures this object's address.
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;

    std::vector<TObject*> senders;
    std::vector<std::string> messages;
};

TEST(Application, WhatEscapesAHandlerGoesToOnExceptionAndTheProgramGoesOn)
{
    ReportedErrors reported;
    TButton button;
    button.OnClick = [](TObject&) { throw EResNotFound("Resource \"Leopard2\" not found"); };
    Application->Dispatch(button, [&button] { button.Click(); });
    // A thrown value that is not a std::exception is still caught and reported as "Unknown error",
    // with the same sender.
    Application->Dispatch(button, [] { throw 42; });
    // A handler that returns normally reports nothing, so three dispatches give two entries.
    Application->Dispatch(button, [] {});
    EXPECT_EQ(reported.messages, (std::vector<std::string> { "Resource \"Leopard2\" not found", "Unknown error" }));
    EXPECT_EQ(reported.senders, (std::vector<TObject*> { &button, &button }));
    EXPECT_FALSE(Application->Terminated());
}

TEST(Application, TakesItsIconFromResourceListBeforeTheExecutable)
{
    const TIconGroup from_executable = TApplication::LoadMainIcon();
    // Named, so that a window system that loads icons from the executable itself reads nothing here.
    EXPECT_EQ(from_executable.ExecutableName(), "MAINICON");
    ASSERT_EQ(from_executable.Images().size(), 6u);
    EXPECT_EQ(from_executable.Images().front().width, 256);

    // The entry's name differs in case from MAINICON yet is found, as are the other spellings in
    // the tests below.
    const ScopedResource icon("mainicon", "ICO", tiny_icon(32));
    const TIconGroup from_list = TApplication::LoadMainIcon();
    EXPECT_TRUE(from_list.ExecutableName().empty()) << "the list's icon was taken for the executable's";
    ASSERT_EQ(from_list.Images().size(), 1u);
    EXPECT_EQ(from_list.Images().front().width, 2);
}

TEST(Application, KeepsAnIconFromTheListWhenTheEntryGoes)
{
    std::optional<ScopedResource> icon(std::in_place, "MAINICON", "ICO", tiny_icon(32));
    const TIconGroup group = TApplication::LoadMainIcon();
    icon.reset();
    ASSERT_EQ(group.Images().size(), 1u);
    // The pixel still reads after the entry is removed, so the group holds its own image data.
    EXPECT_EQ(group.Images().front().Argb(1, 1), 0x7f7f7f7fu);
}

TEST(Application, TheIconComesFromTheExecutableAgainOnceTheEntryIsGone)
{
    {
        const ScopedResource icon("MainIcon", "ICO", tiny_icon(32));
        ASSERT_EQ(TApplication::LoadMainIcon().Images().size(), 1u);
    }
    EXPECT_EQ(TApplication::LoadMainIcon().Images().size(), 6u);
}

}
