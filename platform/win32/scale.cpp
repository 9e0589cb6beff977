#include "scale.h"

#include "handles.h"

namespace win32 {

int screen_scale_factor() noexcept
{
    const ScreenDc screen;
    return scale_factor(GetDeviceCaps(screen.get(), LOGPIXELSY));
}

}
