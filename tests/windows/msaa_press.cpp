// A screen reader's way to the program's button, through MSAA alone: the
// form's client object from AccessibleObjectFromWindow, its children walked
// down to the push button named "Загрузить", and its default action done.
// Each step prints what oleacc answered; the exit code is 0 only when the
// button was found and its action done.
#include <string>

#include <oleacc.h>

#include "console_text.h"

namespace {

constexpr wchar_t k_button_name[] = L"\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c";

std::string hex(HRESULT result)
{
    char text[16];
    (void)std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
    return text;
}

// Holds an interface pointer and releases it.
template<typename T>
class Com {
public:
    Com() = default;
    explicit Com(T* pointer)
        : m_pointer(pointer)
    {
    }
    ~Com()
    {
        if (m_pointer)
            m_pointer->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return m_pointer; }
    T* get() const { return m_pointer; }
    T** out() { return &m_pointer; }

private:
    T* m_pointer = nullptr;
};

struct Described {
    long role = 0;
    std::wstring name;
};

Described describe(IAccessible& object, const VARIANT& child, const std::string& indent)
{
    Described described;
    VARIANT role {};
    const HRESULT role_result = object.get_accRole(child, &role);
    if (SUCCEEDED(role_result) && role.vt == VT_I4)
        described.role = role.lVal;
    VariantClear(&role);
    BSTR name = nullptr;
    const HRESULT name_result = object.get_accName(child, &name);
    if (name)
        described.name.assign(name, SysStringLen(name));
    SysFreeString(name);
    print_line(indent + "role " + std::to_string(described.role) + " (" + hex(role_result) + ") name \"" + utf8(described.name)
        + "\" (" + hex(name_result) + ")");
    return described;
}

// Does the button's default action when it is `object` or below it; a few
// levels are enough for a form's window, its client and their children.
bool press_button_below(IAccessible& object, int depth)
{
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    VARIANT self {};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const Described described = describe(object, self, indent);
    if (described.name == k_button_name) {
        print_line(indent + (described.role == ROLE_SYSTEM_PUSHBUTTON ? "found the push button" : "found by name, not as a push button"));
        BSTR action = nullptr;
        const HRESULT action_result = object.get_accDefaultAction(self, &action);
        print_line(indent + "default action \"" + (action ? utf8({ action, SysStringLen(action) }) : "") + "\" (" + hex(action_result) + ")");
        SysFreeString(action);
        const HRESULT done = object.accDoDefaultAction(self);
        print_line(indent + "accDoDefaultAction " + hex(done));
        return SUCCEEDED(done);
    }
    if (depth >= 4)
        return false;
    // A child window's window object has the window's client as its child;
    // where oleacc does not answer for the window object, its client is asked.
    HWND window = nullptr;
    if (described.role == 0 && SUCCEEDED(WindowFromAccessibleObject(&object, &window)) && window) {
        Com<IAccessible> client;
        const HRESULT got = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
            reinterpret_cast<void**>(client.out()));
        print_line(indent + "client of " + utf8(class_name(window)) + " " + hex(got));
        return SUCCEEDED(got) && client.get() && press_button_below(*client.get(), depth + 1);
    }
    long count = 0;
    const HRESULT counted = object.get_accChildCount(&count);
    print_line(indent + "children " + std::to_string(count) + " (" + hex(counted) + ")");
    if (FAILED(counted) || count <= 0)
        return false;
    VARIANT children[16] {};
    long obtained = 0;
    const HRESULT listed = AccessibleChildren(&object, 0, std::min<long>(count, 16), children, &obtained);
    print_line(indent + "AccessibleChildren " + std::to_string(obtained) + " (" + hex(listed) + ")");
    bool pressed = false;
    for (long i = 0; i < obtained; ++i) {
        VARIANT& child = children[i];
        if (!pressed && child.vt == VT_DISPATCH && child.pdispVal) {
            Com<IAccessible> accessible;
            if (SUCCEEDED(child.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(accessible.out()))))
                pressed = press_button_below(*accessible.get(), depth + 1);
        } else if (!pressed && child.vt == VT_I4) {
            // A simple element, answered by its parent.
            const Described element = describe(object, child, indent + "  ");
            if (element.role == ROLE_SYSTEM_PUSHBUTTON && element.name == k_button_name) {
                const HRESULT done = object.accDoDefaultAction(child);
                print_line(indent + "  accDoDefaultAction " + hex(done));
                pressed = SUCCEEDED(done);
            }
        }
        VariantClear(&child);
    }
    return pressed;
}

}

int main()
{
    if (FAILED(CoInitialize(nullptr)))
        return 2;
    const HWND form = find_form();
    print_line(std::string("window ") + (form ? "found" : "missing"));
    bool pressed = false;
    if (form) {
        Com<IAccessible> client;
        const HRESULT got = AccessibleObjectFromWindow(form, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
            reinterpret_cast<void**>(client.out()));
        print_line("AccessibleObjectFromWindow " + hex(got));
        if (SUCCEEDED(got) && client.get())
            pressed = press_button_below(*client.get(), 0);
    }
    CoUninitialize();
    return pressed ? 0 : 1;
}
