#include "warm_up.h"

#include <system_error>
#include <thread>

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

namespace fltk {

namespace {

// The first match makes fontconfig read its configuration and font caches,
// nearly half of the instructions of a whole start; the match after it, the
// one Xft makes for the first label, is then cheap. FLTK reads (and rewrites)
// its option files the first time an option is asked for, which a focused
// button does; the answer is kept, so asking here moves that work too.
void warm_up()
{
    if (FcInit() == FcTrue) {
        if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-12"))) {
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
                FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    (void)Fl::option(Fl::OPTION_VISIBLE_FOCUS);
}

class WarmUp {
public:
    WarmUp() = default;
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;
    ~WarmUp() { finish(); }

    void start()
    {
        if (m_started)
            return;
        m_started = true;
        try {
            m_thread = std::thread(warm_up);
        } catch (const std::system_error&) {
            warm_up(); // no thread to be had: the same work, in line
        }
    }

    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    bool m_started = false;
    std::thread m_thread;
};

WarmUp& warm_up_work()
{
    static WarmUp work;
    return work;
}

}

void start_warm_up()
{
    warm_up_work().start();
}

void finish_warm_up()
{
    warm_up_work().finish();
}

}
