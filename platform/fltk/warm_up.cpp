#include "warm_up.h"

#include <system_error>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "fltk_options.h"

namespace fltk {

namespace {

// The first match makes fontconfig read its configuration and font caches,
// nearly half of the instructions of a whole start; the match after it, the
// one Xft makes for the first label, is then cheap. FLTK's options are read
// here too, before a focused button or anything else asks FLTK for one.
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
    load_options();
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
