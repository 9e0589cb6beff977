// Ends the program's window as another program or the system does, and says
// whether the program ended within the deadline after the last message:
//
//   close_window send      WM_CLOSE sent (SendMessageTimeoutW), as installers and
//                          the Restart Manager do
//   close_window post      WM_CLOSE posted
//   close_window session   the session's end: WM_QUERYENDSESSION, which must be
//                          answered TRUE, then WM_ENDSESSION(TRUE)
//   close_window cancelled the session's end called off, as when another
//                          program refused it: WM_QUERYENDSESSION, answered TRUE,
//                          then WM_ENDSESSION(FALSE)
//
// Prints what each message returned and how the program ended; exits with 0
// only when it ended with code 0 within 10 s of the last message (a hang
// lasts for ever, and a loaded machine may take seconds), or, for a cancelled
// end, when it still runs once the last message was answered.
#include <string>

#include "console_text.h"

namespace {

constexpr DWORD k_deadline_ms = 10000;
constexpr UINT k_send_timeout_ms = 10000;

class ProcessHandle {
public:
    explicit ProcessHandle(DWORD id) noexcept
        : m_handle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id))
    {
    }
    ~ProcessHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    HANDLE get() const noexcept { return m_handle; }

private:
    HANDLE m_handle;
};

// Sends and prints what the window procedure returned; false when it did not return in time.
bool send(HWND form, const char* name, UINT message, WPARAM wparam, DWORD_PTR* result)
{
    const LRESULT sent = SendMessageTimeoutW(form, message, wparam, 0, SMTO_NORMAL, k_send_timeout_ms, result);
    print_line(std::string(name) + (sent ? " returned " + std::to_string(*result) : " was not answered"));
    return sent != 0;
}

bool deliver(HWND form, const std::string& route)
{
    DWORD_PTR result = 0;
    if (route == "send")
        return send(form, "WM_CLOSE", WM_CLOSE, 0, &result);
    if (route == "post") {
        const bool posted = PostMessageW(form, WM_CLOSE, 0, 0) != 0;
        print_line(posted ? "WM_CLOSE posted" : "WM_CLOSE not posted");
        return posted;
    }
    if (route == "session" || route == "cancelled") {
        if (!send(form, "WM_QUERYENDSESSION", WM_QUERYENDSESSION, 0, &result))
            return false;
        if (result != TRUE)
            return false;
        return send(form, "WM_ENDSESSION", WM_ENDSESSION, route == "session", &result);
    }
    print_line("no route " + route);
    return false;
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const HWND form = find_form();
    if (!form) {
        print_line("no window");
        return 1;
    }
    DWORD id = 0;
    GetWindowThreadProcessId(form, &id);
    const ProcessHandle process(id);
    if (!process.get()) {
        print_line("cannot open the program's process");
        return 1;
    }
    if (!deliver(form, argv[1]))
        return 1;
    if (std::string(argv[1]) == "cancelled") {
        const bool runs = WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
        print_line(runs ? "still running" : "ended");
        return runs ? 0 : 1;
    }
    const DWORD sent_at = GetTickCount();
    if (WaitForSingleObject(process.get(), k_deadline_ms) != WAIT_OBJECT_0) {
        print_line("still running " + std::to_string(k_deadline_ms) + " ms after the message");
        return 1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    print_line("ended with code " + std::to_string(code) + " after " + std::to_string(GetTickCount() - sent_at) + " ms");
    return code == 0 ? 0 : 1;
}
