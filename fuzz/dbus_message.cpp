// What a peer on the session bus sends: parse_message either refuses the bytes
// or yields a message whose body lies inside them and whose length is what the
// header said; the readers of its body then read only inside that body.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/fltk/accessibility/dbus_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): libFuzzer's bytes
    const std::optional<std::size_t> length = fltk::dbus::message_length(bytes);
    const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(bytes);
    if (!message)
        return 0;
    fuzz_check(length && *length > 0 && *length <= size, "a message parsed beyond the length its header gives");
    fuzz_check(message->body.data() >= bytes.data() && message->body.data() + message->body.size() == bytes.data() + *length,
        "a message body outside the message");
    (void)fltk::dbus::properties_say_enabled(*message);
    (void)fltk::dbus::change_says_enabled(*message, "org.a11y.Status");
    (void)fltk::dbus::owner_came(*message, "org.a11y.Bus");
    return 0;
}
