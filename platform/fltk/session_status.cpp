/*
 * Loads libdbus at run time, opens a private connection to the given bus, and in order installs
 * the heard filter, sends AddMatch for PropertiesChanged of org.a11y.Status, then sends GetAll and
 * keeps its pending reply. The connection's descriptor goes to FLTK; readable drains it, letting
 * heard set Question::enabled from signals and folding in GetAll's answer. Once enabled is set,
 * finish drops the Question and calls the callback; if the connection drops first, only the
 * Question goes. SessionStatus owns the Library, which each Question borrows, so the Question must
 * be destroyed first.
 */
#include "session_status.h"

#include <string_view>
#include <type_traits>
#include <utility>

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <FL/Fl.H>

namespace fltk::accessibility {

namespace {

// How long, in milliseconds, the GetAll call may wait for its answer.
constexpr int k_reply_timeout_ms = 5000;

// Owns a dlopen handle and closes it on destruction, so a Library whose load fails part way still
// lets the library go.
struct LibraryHandle {
    void* handle = nullptr;
    LibraryHandle() = default;
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;
    ~LibraryHandle()
    {
        if (handle)
            dlclose(handle);
    }
};

}

// The few calls of libdbus the question needs, looked up when it is loaded:
// linked, libdbus and what it needs would load at every start.
struct SessionStatus::Library {
    LibraryHandle library;
// Each use declares a member named after the libdbus function, typed as a pointer to it and null
// until load fills it.
#define RESOURCE_DBUS_CALL(name) decltype(&::name) name = nullptr // NOLINT(cppcoreguidelines-macro-usage,bugprone-macro-parentheses): one name written once
    RESOURCE_DBUS_CALL(dbus_error_init);
    RESOURCE_DBUS_CALL(dbus_error_free);
    RESOURCE_DBUS_CALL(dbus_error_is_set);
    RESOURCE_DBUS_CALL(dbus_connection_open_private);
    RESOURCE_DBUS_CALL(dbus_connection_set_exit_on_disconnect);
    RESOURCE_DBUS_CALL(dbus_bus_register);
    RESOURCE_DBUS_CALL(dbus_connection_get_unix_fd);
    RESOURCE_DBUS_CALL(dbus_connection_send);
    RESOURCE_DBUS_CALL(dbus_connection_send_with_reply);
    RESOURCE_DBUS_CALL(dbus_connection_add_filter);
    RESOURCE_DBUS_CALL(dbus_connection_flush);
    RESOURCE_DBUS_CALL(dbus_connection_read_write);
    RESOURCE_DBUS_CALL(dbus_connection_dispatch);
    RESOURCE_DBUS_CALL(dbus_connection_get_is_connected);
    RESOURCE_DBUS_CALL(dbus_connection_close);
    RESOURCE_DBUS_CALL(dbus_connection_unref);
    RESOURCE_DBUS_CALL(dbus_message_new_method_call);
    RESOURCE_DBUS_CALL(dbus_message_append_args);
    RESOURCE_DBUS_CALL(dbus_message_set_auto_start);
    RESOURCE_DBUS_CALL(dbus_message_get_type);
    RESOURCE_DBUS_CALL(dbus_message_is_signal);
    RESOURCE_DBUS_CALL(dbus_message_has_path);
    RESOURCE_DBUS_CALL(dbus_message_unref);
    RESOURCE_DBUS_CALL(dbus_message_iter_init);
    RESOURCE_DBUS_CALL(dbus_message_iter_get_arg_type);
    RESOURCE_DBUS_CALL(dbus_message_iter_recurse);
    RESOURCE_DBUS_CALL(dbus_message_iter_get_basic);
    RESOURCE_DBUS_CALL(dbus_message_iter_next);
    RESOURCE_DBUS_CALL(dbus_pending_call_get_completed);
    RESOURCE_DBUS_CALL(dbus_pending_call_steal_reply);
    RESOURCE_DBUS_CALL(dbus_pending_call_cancel);
    RESOURCE_DBUS_CALL(dbus_pending_call_unref);
#undef RESOURCE_DBUS_CALL

    // Loads libdbus and finds every call; false, with `error` set, when any is missing.
    bool load(std::string& error)
    {
        // RTLD_NOW resolves the library's symbols at once, so one that cannot be used fails here;
        // RTLD_LOCAL keeps its symbols out of lookups by libraries loaded later.
        library.handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library.handle) {
            error = dlerror();
            return false;
        }
        bool found = true;
        // Every lookup still runs after a miss, but only the first missing name goes into error.
        const auto find = [&](auto& call, const char* name) {
            // dlsym gives a void pointer; it is cast to the member's own function-pointer type.
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library.handle, name)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): what dlsym gives
            if (!call && found) {
                error = std::string("libdbus has no ") + name;
                found = false;
            }
        };
#define RESOURCE_FIND(name) find(name, #name) // NOLINT(cppcoreguidelines-macro-usage): the call's name as text
        RESOURCE_FIND(dbus_error_init);
        RESOURCE_FIND(dbus_error_free);
        RESOURCE_FIND(dbus_error_is_set);
        RESOURCE_FIND(dbus_connection_open_private);
        RESOURCE_FIND(dbus_connection_set_exit_on_disconnect);
        RESOURCE_FIND(dbus_bus_register);
        RESOURCE_FIND(dbus_connection_get_unix_fd);
        RESOURCE_FIND(dbus_connection_send);
        RESOURCE_FIND(dbus_connection_send_with_reply);
        RESOURCE_FIND(dbus_connection_add_filter);
        RESOURCE_FIND(dbus_connection_flush);
        RESOURCE_FIND(dbus_connection_read_write);
        RESOURCE_FIND(dbus_connection_dispatch);
        RESOURCE_FIND(dbus_connection_get_is_connected);
        RESOURCE_FIND(dbus_connection_close);
        RESOURCE_FIND(dbus_connection_unref);
        RESOURCE_FIND(dbus_message_new_method_call);
        RESOURCE_FIND(dbus_message_append_args);
        RESOURCE_FIND(dbus_message_set_auto_start);
        RESOURCE_FIND(dbus_message_get_type);
        RESOURCE_FIND(dbus_message_is_signal);
        RESOURCE_FIND(dbus_message_has_path);
        RESOURCE_FIND(dbus_message_unref);
        RESOURCE_FIND(dbus_message_iter_init);
        RESOURCE_FIND(dbus_message_iter_get_arg_type);
        RESOURCE_FIND(dbus_message_iter_recurse);
        RESOURCE_FIND(dbus_message_iter_get_basic);
        RESOURCE_FIND(dbus_message_iter_next);
        RESOURCE_FIND(dbus_pending_call_get_completed);
        RESOURCE_FIND(dbus_pending_call_steal_reply);
        RESOURCE_FIND(dbus_pending_call_cancel);
        RESOURCE_FIND(dbus_pending_call_unref);
#undef RESOURCE_FIND
        return found;
    }
};

// The connection and the call waiting on it; both go with it.
struct SessionStatus::Question {
    // Borrowed from the SessionStatus, whose m_library is declared before m_question and so is
    // destroyed after it; the destructor below still calls through it.
    const Library& dbus;
    DBusConnection* connection = nullptr;
    DBusPendingCall* pending = nullptr; // the first answer, until it comes
    // -1 until dbus_connection_get_unix_fd fills it; only a filled one is removed from FLTK.
    int fd = -1;
    // Set by heard while messages are dispatched and by readable from GetAll's answer; once true
    // it stays true.
    bool enabled = false;

    explicit Question(const Library& library)
        : dbus(library)
    {
    }
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;
    ~Question()
    {
        // FLTK stops watching first, so no callback reaches a connection being closed.
        if (fd >= 0)
            Fl::remove_fd(fd);
        forget_pending();
        // A private connection is closed before its last reference is dropped, as libdbus
        // requires.
        if (connection) {
            dbus.dbus_connection_close(connection);
            dbus.dbus_connection_unref(connection);
        }
    }

    void forget_pending()
    {
        // Cancel, then drop the reference, and null the pointer so a second call does nothing.
        if (pending) {
            dbus.dbus_pending_call_cancel(pending);
            dbus.dbus_pending_call_unref(pending);
            pending = nullptr;
        }
    }
};

namespace {

constexpr const char* k_status_interface = "org.a11y.Status";
constexpr const char* k_status_path = "/org/a11y/bus";
constexpr const char* k_properties_interface = "org.freedesktop.DBus.Properties";
// Only org.a11y.Bus's owner can send what it matches: the bus sets the sender.
constexpr const char* k_status_changes = "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                                         "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                         "arg0='org.a11y.Status'";

// IsEnabled or ScreenReaderEnabled true in an a{sv} of properties, at `properties`.
template<typename Library>
bool says_enabled(const Library& dbus, DBusMessageIter& properties)
{
    // Anything but an array counts as not enabled.
    if (dbus.dbus_message_iter_get_arg_type(&properties) != DBUS_TYPE_ARRAY)
        return false;
    DBusMessageIter entries;
    dbus.dbus_message_iter_recurse(&properties, &entries);
    // The loop ends where the type is no longer DICT_ENTRY, which is the array's end.
    for (; dbus.dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus.dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus.dbus_message_iter_recurse(&entries, &entry);
        // Entries whose key is not a string, or whose value is not a variant holding a boolean,
        // are skipped rather than failing the whole array.
        if (dbus.dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* name = nullptr;
        dbus.dbus_message_iter_get_basic(&entry, static_cast<void*>(&name));
        if (!dbus.dbus_message_iter_next(&entry) || dbus.dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        DBusMessageIter variant;
        dbus.dbus_message_iter_recurse(&entry, &variant);
        if (dbus.dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
            continue;
        dbus_bool_t value = FALSE;
        dbus.dbus_message_iter_get_basic(&variant, static_cast<void*>(&value));
        // A null name compares as empty and so matches neither property.
        const std::string_view property = name ? name : "";
        // One true property is enough: {IsEnabled: false, ScreenReaderEnabled: true} returns true
        // at the second entry.
        if ((property == "IsEnabled" || property == "ScreenReaderEnabled") && value)
            return true;
    }
    return false;
}

// GetAll's answer: the properties, or an error (the service does not run).
template<typename Library>
bool answer_says_enabled(const Library& dbus, DBusMessage* reply)
{
    DBusMessageIter arguments;
    // An error reply, as when org.a11y.Bus is not running, or a reply with no arguments, reads as
    // not enabled; the && stops before parsing either.
    return dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus.dbus_message_iter_init(reply, &arguments)
        && says_enabled(dbus, arguments);
}

// PropertiesChanged: the interface's name, then the properties that changed.
template<typename Library>
bool change_says_enabled(const Library& dbus, DBusMessage* signal)
{
    DBusMessageIter arguments;
    // A signal without a leading string argument is not a change of this kind.
    if (!dbus.dbus_message_iter_init(signal, &arguments) || dbus.dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_STRING)
        return false;
    const char* interface = nullptr;
    dbus.dbus_message_iter_get_basic(&arguments, static_cast<void*>(&interface));
    // The interface is checked here although the match rule names it, since the filter sees every
    // message the connection reads.
    return interface && std::string_view(interface) == k_status_interface && dbus.dbus_message_iter_next(&arguments)
        && says_enabled(dbus, arguments);
}

}

std::unique_ptr<SessionStatus> SessionStatus::ask(const std::string& bus_address, std::function<void()> enabled,
    std::string& error)
{
    // Nothing can be asked without the Library, so it is loaded before anything else.
    auto library = std::make_unique<Library>();
    if (!library->load(error))
        return nullptr;
    const Library& dbus = *library;
    // The Library moves into the status, but its address stays the same, so dbus and the
    // Question's reference remain valid.
    std::unique_ptr<SessionStatus> status(new SessionStatus(std::move(library), std::move(enabled)));
    // Declared after status, so on each early return below the Question is destroyed first, while
    // the Library it calls through still exists.
    auto question = std::make_unique<Question>(dbus);

    // Connecting and saying hello wait for the bus; they come after the first
    // paint, and the answer itself is read from the event loop.
    DBusError failure;
    dbus.dbus_error_init(&failure);
    // Opening or registering fills failure; registering is skipped when opening failed, and both
    // are checked once below.
    question->connection = dbus.dbus_connection_open_private(bus_address.c_str(), &failure);
    if (question->connection) {
        // A lost bus then closes the connection without ending the process.
        dbus.dbus_connection_set_exit_on_disconnect(question->connection, FALSE);
        // The bus's Hello call, needed before the bus routes messages to or from this connection.
        dbus.dbus_bus_register(question->connection, &failure);
    }
    if (dbus.dbus_error_is_set(&failure)) {
        // failure.message may be null; a fixed text is used instead.
        error = failure.message ? failure.message : "cannot connect to the session bus";
        dbus.dbus_error_free(&failure);
        return nullptr;
    }
    // The filter receives the Question's address, which stays the same after the unique_ptr is
    // moved into status below.
    if (!dbus.dbus_connection_add_filter(question->connection, heard, question.get(), nullptr)) {
        error = "out of memory";
        return nullptr;
    }

    // Changes are listened for before the question goes, so none falls between.
    DBusMessage* listen = dbus.dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch");
    // Auto-start is turned off below, so an org.a11y.Bus that is not running gives an error answer
    // rather than being launched.
    DBusMessage* call = dbus.dbus_message_new_method_call("org.a11y.Bus", k_status_path, k_properties_interface, "GetAll");
    const char* rule = k_status_changes;
    const char* interface = k_status_interface;
    // The && chain stops at the first failure; set_auto_start returns nothing, so the comma makes
    // its step true. send_with_reply can succeed yet leave pending null when the connection is
    // already closed, hence the last test.
    const bool sent = listen && call && dbus.dbus_message_append_args(listen, DBUS_TYPE_STRING, &rule, DBUS_TYPE_INVALID)
        && dbus.dbus_connection_send(question->connection, listen, nullptr)
        && dbus.dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID)
        && (dbus.dbus_message_set_auto_start(call, FALSE), true)
        && dbus.dbus_connection_send_with_reply(question->connection, call, &question->pending, k_reply_timeout_ms)
        && question->pending;
    // Each message is unreferenced whether or not it was sent; a sent one is held by the
    // connection's own reference.
    if (listen)
        dbus.dbus_message_unref(listen);
    if (call)
        dbus.dbus_message_unref(call);
    // On failure null is returned and the Question destroyed; add_fd has not run yet, so FLTK has
    // nothing to forget.
    if (!sent || !dbus.dbus_connection_get_unix_fd(question->connection, &question->fd)) {
        error = "cannot send a question on the session bus";
        return nullptr;
    }
    // The callback's data is the SessionStatus, whose address holds while the caller keeps the
    // returned pointer.
    Fl::add_fd(question->fd, FL_READ, readable, status.get());
    // m_question is set before the direct call below, since readable returns at once without it.
    status->m_question = std::move(question);
    // Writing may read the answer as well, and then the descriptor stays quiet.
    dbus.dbus_connection_flush(status->m_question->connection);
    // Run once by hand: a reply already in libdbus's buffer would leave the descriptor quiet and
    // never be seen. This call may already reach finish.
    readable(status->m_question->fd, status.get());
    return status;
}

SessionStatus::SessionStatus(std::unique_ptr<Library> library, std::function<void()> enabled)
    : m_library(std::move(library))
    , m_enabled(std::move(enabled))
{
}

// Defined here, where Library and Question are complete, as destroying their unique_ptrs needs.
SessionStatus::~SessionStatus() = default;

// Every message the connection reads passes here; only the status's changes
// are this filter's, and what it learns is acted on once dispatching is over.
DBusHandlerResult SessionStatus::heard(DBusConnection*, DBusMessage* message, void* data)
{
    // data is the Question given to dbus_connection_add_filter.
    auto& question = *static_cast<Question*>(data);
    const Library& dbus = question.dbus;
    if (dbus.dbus_message_is_signal(message, k_properties_interface, "PropertiesChanged")
        && dbus.dbus_message_has_path(message, k_status_path) && change_says_enabled(dbus, message))
        question.enabled = true;
    // Never claims the message, so libdbus goes on handling it as it would without this filter.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void SessionStatus::readable(int, void* data)
{
    auto& status = *static_cast<SessionStatus*>(data);
    // The question already ended, by an answer of yes or a lost bus.
    if (!status.m_question)
        return;
    const Library& dbus = *status.m_library;
    Question& question = *status.m_question;
    // A timeout of 0 moves whatever can be read or written now, without waiting.
    dbus.dbus_connection_read_write(question.connection, 0);
    // Each dispatch handles one queued message, running heard on it; the loop runs until none is
    // left.
    while (dbus.dbus_connection_dispatch(question.connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    // The answer is taken once: forget_pending nulls pending, so later calls skip this block.
    if (question.pending && dbus.dbus_pending_call_get_completed(question.pending)) {
        if (DBusMessage* reply = dbus.dbus_pending_call_steal_reply(question.pending)) {
            // An enabled already set by a signal is kept even when the answer says no.
            question.enabled = question.enabled || answer_says_enabled(dbus, reply);
            dbus.dbus_message_unref(reply);
        }
        question.forget_pending();
    }
    // With no yes and the bus still connected, the question stays open to hear later changes; a
    // lost connection ends it without the callback.
    if (question.enabled)
        status.finish();
    else if (!dbus.dbus_connection_get_is_connected(question.connection))
        status.m_question.reset();
}

// The connection closes before the news is passed on: nothing of the
// question outlives it.
void SessionStatus::finish()
{
    // The Question goes first, so the callback runs with the connection closed and FLTK no longer
    // watching it.
    m_question.reset();
    // std::exchange empties m_enabled before the call, so the callback runs at most once even if
    // finish is reached again.
    if (m_enabled)
        std::exchange(m_enabled, nullptr)();
}

}
