// The floor on Windows: the fastest bare Win32 program that opens the
// program's window (the same size and place, the same frame, the same icon and
// manifest, so the same themed BUTTON in the message font, focused) and, when
// the button is pressed, decodes the same JPEG with the same static
// libjpeg-turbo and paints it unscaled at the top-left corner. No class layer,
// no form description, no conversion of the icon: what any Win32 program of
// this shape pays.
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <jpeglib.h>

#include "embedded/floor_jpg.h"

namespace {

// Registered in main and then used by name to create the one top-level window, so both calls must
// agree on it.
constexpr wchar_t k_class_name[] = L"FloorForm";
// WS_CLIPCHILDREN leaves the button's area out of the parent's painting, so the picture drawn at
// the top-left never covers the button.
constexpr DWORD k_style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD k_extended_style = WS_EX_CONTROLPARENT;
// The client rectangle in 96-DPI units: left and top place the window, and the differences give a
// client area of 191 by 228. main scales every value through Form::scaled.
constexpr RECT k_client { 480, 218, 480 + 191, 218 + 228 };
// The button's rectangle in client coordinates at 96 DPI, 75 by 25, scaled the same way as the
// client rectangle.
constexpr RECT k_button { 56, 176, 56 + 75, 176 + 25 };
// The child id that comes back in the low word of WM_COMMAND, and is how procedure tells the
// button's click apart.
constexpr int k_button_id = 1;

struct Picture {
    int width = 0;
    int height = 0;
    // One uint32 per pixel, width times height of them, filled by decode.
    std::vector<std::uint32_t> bgrx; // top-down rows, as a DIB of 32 bits takes them
};

// libjpeg hands error_exit only the jpeg_error_mgr pointer; because manager is the first member,
// that pointer converts back to the whole ErrorExit, so manager must stay first.
struct ErrorExit {
    jpeg_error_mgr manager {};
    std::jmp_buf jump {};
};

// Replaces libjpeg's default error_exit. It never returns into libjpeg: it jumps back to the
// setjmp in decode, which then reports false.
[[noreturn]] void error_exit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); // NOLINT(cert-err52-cpp): libjpeg reports errors only this way
}

// Decodes the whole JPEG in memory into picture as 4-byte BGRX pixels. It returns true only when
// every scanline was read, and false on any libjpeg error.
bool decode(const std::string& bytes, Picture& picture)
{
    jpeg_decompress_struct info {};
    ErrorExit error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = error_exit;
    // setjmp returns 0 on the first pass. After error_exit's longjmp it returns 1, and the
    // decompressor is destroyed before the function reports failure.
    if (setjmp(error.jump)) { // NOLINT(cert-err52-cpp)
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // A libjpeg-turbo output space, set between reading the header and starting decompression. It
    // writes B, G, R and one spare byte per pixel, which is the order a 32-bit BI_RGB DIB expects.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    // Converting to size_t first makes the width-by-height product a size_t multiplication instead
    // of a JDIMENSION one.
    picture.bgrx.resize(std::size_t { info.output_width } * info.output_height);
    while (info.output_scanline < info.output_height) {
        // Row n begins at pixel width times n. Because rows are packed with no padding, this
        // top-down layout is what paint hands to SetDIBitsToDevice.
        auto row = reinterpret_cast<JSAMPROW>(picture.bgrx.data() + std::size_t { info.output_width } * info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Per-window state. main creates it on the stack and passes it through CreateWindowExW, and
// procedure reads it back from GWLP_USERDATA, so it must outlive the message loop.
struct Form {
    int dpi = USER_DEFAULT_SCREEN_DPI;
    HFONT font = nullptr;
    Picture picture;

    // MulDiv rounds the result. At 144 DPI, 191 becomes 191·144/96 = 286.5, which rounds to 287;
    // at 120 DPI it becomes 238.75, which rounds to 239.
    int scaled(LONG value) const { return MulDiv(value, dpi, USER_DEFAULT_SCREEN_DPI); }
};

void load(HWND window, Form& form)
{
    std::string bytes;
    // jpeg_mem_src needs one contiguous buffer, so the embedded pieces are joined in order before
    // decoding.
    for (std::string_view piece : embedded::floor_jpg)
        bytes.append(piece);
    // Only a successful decode invalidates the client area. The erase flag repaints the
    // button-face background before paint draws the picture.
    if (decode(bytes, form.picture))
        InvalidateRect(window, nullptr, TRUE);
}

void paint(HWND window, const Form& form)
{
    PAINTSTRUCT paint {};
    const HDC dc = BeginPaint(window, &paint);
    // Before the first successful load the vector is empty, and only the class brush shows.
    // BeginPaint and EndPaint still run so the update region is validated.
    if (!form.picture.bgrx.empty()) {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = form.picture.width;
        // A negative height marks the DIB as top-down, matching the row order decode produces.
        info.bmiHeader.biHeight = -form.picture.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Drawn at (0,0) at the picture's own size, whatever the DPI, so it is never scaled.
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(form.picture.width), static_cast<DWORD>(form.picture.height), 0, 0, 0,
            static_cast<UINT>(form.picture.height), form.picture.bgrx.data(), &info, DIB_RGB_COLORS);
    }
    EndPaint(window, &paint);
}

// Messages that arrive before WM_NCCREATE, and any message sent before the user data is set, see a
// null form and go to DefWindowProcW.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // WM_NCCREATE carries the CREATESTRUCTW whose lpCreateParams is the &form that main passed to
    // CreateWindowExW.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        // The low word of wparam is the control id and the high word is the notification code, so
        // only a click of the button loads the picture.
        if (form && LOWORD(wparam) == k_button_id && HIWORD(wparam) == BN_CLICKED)
            load(window, *form);
        return 0;
    case WM_PAINT:
        if (form) {
            paint(window, *form);
            return 0;
        }
        break;
    case WM_DESTROY:
        // Posting WM_QUIT makes GetMessageW in main return 0, which ends the loop.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}

int main()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // ICC_STANDARD_CLASSES covers the BUTTON class that is created further down.
    INITCOMMONCONTROLSEX controls { sizeof controls, ICC_STANDARD_CLASSES };
    InitCommonControlsEx(&controls);

    Form form;
    // If GetDC fails, dpi stays at 96, and every size is then used unscaled.
    if (const HDC screen = GetDC(nullptr)) {
        form.dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The class background brush erases to the button-face colour. It is a system brush, so
    // nothing here deletes it.
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = k_class_name;
    // The big and small icons are loaded at the sizes the system metrics ask for, so Windows does
    // not have to scale a different size.
    window_class.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
        GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (!RegisterClassExW(&window_class))
        return 1;

    // The scaled client size grows by the frame that AdjustWindowRectEx computes for the same
    // styles, so the client area comes out exactly 191 by 228 scaled.
    RECT frame { 0, 0, form.scaled(k_client.right - k_client.left), form.scaled(k_client.bottom - k_client.top) };
    AdjustWindowRectEx(&frame, k_style, FALSE, k_extended_style);
    const HWND window = CreateWindowExW(k_extended_style, k_class_name, L"Resource", k_style, form.scaled(k_client.left),
        form.scaled(k_client.top), frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, &form);
    if (!window)
        return 1;
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    // If the metrics cannot be read, font stays null and the button keeps its default font.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        form.font = CreateFontIndirectW(&metrics.lfMessageFont);
    const HWND button = CreateWindowExW(0, L"BUTTON", L"Загрузить", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        form.scaled(k_button.left), form.scaled(k_button.top), form.scaled(k_button.right - k_button.left),
        form.scaled(k_button.bottom - k_button.top), window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(k_button_id)),
        instance, nullptr);
    // FALSE skips an immediate redraw; the window is not shown yet, and ShowWindow paints
    // everything afterwards.
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(form.font), FALSE);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // Focus is set after the window is shown and painted, so the button starts focused.
    SetFocus(button);

    MSG message {};
    // The loop ends on WM_QUIT (0) and also on an error (-1). IsDialogMessageW takes keyboard
    // navigation and button keys, and the messages it consumes skip translation and dispatch.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // By now the window and button are destroyed, so nothing still uses the font when it is
    // deleted.
    if (form.font)
        DeleteObject(form.font);
    return static_cast<int>(message.wParam);
}
