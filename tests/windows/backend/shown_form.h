#pragma once

#include <string_view>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/forms/form_reader.h"
#include "platform/forms/form_text.h"
#include "platform/win32/form_peer.h"

// A form read from a description in the test, owned by an application of the
// test's own and shown by the Win32 backend, as the program shows its own.
struct ShownForm {
    explicit ShownForm(std::string_view description)
    {
        read_form(form, parse_form_text(description));
        form.Show();
    }

    HWND window() const { return static_cast<win32::FormPeer*>(form.Peer())->Handle(); }

    TApplication application;
    TForm form { &application };
};
