#pragma once

namespace fltk {

// Start-up work that needs no display, run beside the main thread's own when a
// processor is free for it: the first font match and FLTK's option files.
// finish_warm_up() waits for it, or does it when no thread ran it, and must
// come before anything draws text or asks FLTK for an option.
enum class WarmUpThread {
    when_a_processor_is_free,
    always, // whatever the load: for what its heap takes to be measured
};
void start_warm_up(WarmUpThread thread = WarmUpThread::when_a_processor_is_free);
void finish_warm_up();
// Gives back to the system the pages the thread's heap holds free, once the
// first paint no longer waits: trimming locks each heap in turn.
void release_warm_up_memory();

}
