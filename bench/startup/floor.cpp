// The floor: the fastest bare FLTK program that opens the program's window with
// the same button and, when it is pressed, decodes the same JPEG with libjpeg
// and draws it unscaled at the top-left corner. No class layer, no form
// description, no icon, no focus: what any FLTK program of this shape pays.
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <jpeglib.h>

#include "embedded/floor_jpg.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

struct ErrorExit {
    jpeg_error_mgr manager {};
    std::jmp_buf jump {};
};

[[noreturn]] void error_exit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); // NOLINT(cert-err52-cpp): libjpeg reports errors only this way
}

bool decode(const std::string& bytes, Picture& picture)
{
    jpeg_decompress_struct info {};
    ErrorExit error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = error_exit;
    if (setjmp(error.jump)) { // NOLINT(cert-err52-cpp)
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    const std::size_t stride = std::size_t { info.output_width } * 3;
    picture.rgb.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.rgb.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

class PictureBox : public Fl_Widget {
public:
    PictureBox(int x, int y, int w, int h)
        : Fl_Widget(x, y, w, h)
    {
    }

    void load()
    {
        std::string bytes;
        for (std::string_view piece : embedded::floor_jpg)
            bytes.append(piece);
        if (!decode(bytes, m_picture))
            return;
        size(m_picture.width, m_picture.height);
        redraw();
    }

    void draw() override
    {
        if (!m_picture.rgb.empty())
            fl_draw_image(m_picture.rgb.data(), x(), y(), m_picture.width, m_picture.height, 3);
    }

private:
    Picture m_picture;
};

void pressed(Fl_Widget*, void* box)
{
    static_cast<PictureBox*>(box)->load();
}

}

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        (void)std::fputs("Cannot open the X display\n", stderr);
        return 1;
    }
    fl_open_display(display);
    Fl::scheme("gtk+");
    Fl_Window window(480, 218, 191, 228, "Resource");
    PictureBox box(0, 0, 176, 154);
    Fl_Button button(56, 176, 75, 25, "Загрузить");
    button.labelsize(12);
    button.clear_visible_focus();
    button.callback(pressed, &box);
    window.end();
    window.show();
    return Fl::run();
}
