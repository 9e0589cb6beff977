#!/bin/sh
# Only the backends and the layer's OS folder know the system: everywhere else
# in platform/ a header in angle brackets is the C++ standard library's, and
# libjpeg's only in the JPEG graphic's own sources. A header the backends or
# os/ include is theirs alone: the layer never includes one of their files.
set -eu
root=${1:-$(dirname "$0")/../..}
cd "$root"

standard='algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes climits clocale cmath compare concepts condition_variable csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cwchar cwctype deque exception filesystem forward_list fstream functional initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map memory memory_resource mutex new numeric optional ostream queue random ranges ratio regex set shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility variant vector version'

status=0
for file in $(find platform -name '*.h' -o -name '*.cpp' | sort); do
    case "$file" in
    platform/fltk/* | platform/win32/* | platform/os/*/*) continue ;;
    esac
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
        case " $standard " in
        *" $header "*) continue ;;
        esac
        case "$file:$header" in
        platform/graphics/jpeg_*.cpp:jpeglib.h) continue ;;
        esac
        echo "$file includes <$header>: only platform/fltk/, platform/win32/ and platform/os/<system>/ may include the system's headers" >&2
        status=1
    done
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$header" in
        platform/fltk/* | platform/win32/* | platform/os/linux/* | platform/os/windows/*)
            echo "$file includes \"$header\": the layer reaches a backend only through window_system.h" >&2
            status=1
            ;;
        esac
    done
done
[ "$status" -eq 0 ] && echo "the system's headers appear only in the backends and platform/os/"
exit "$status"
