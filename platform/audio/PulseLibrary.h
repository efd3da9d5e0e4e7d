/*
 * Keeps one list of the libpulse functions the program calls and turns it into a struct of
 * function pointers, a member for each name. PulseLibrary.cpp expands the same list a second time
 * to look each member up by its name, so the slots and the lookups can't drift apart. The pulse
 * headers supply types and declarations, while the calls themselves go through the struct. A
 * caller takes the result of pulseFunctions(), checks that it holds a table, and then calls
 * through it.
 */
#pragma once

#include "platform/PlatformError.h"

#include <expected>

#include <pulse/pulseaudio.h>
#include <pulse/ext-stream-restore.h>
#include <pulse/rtclock.h>

namespace talvorn::platform {

// libpulse's functions the sound server's users call (the audio devices, the program's own playback),
// opened once when sound is first needed: a system without it still starts, and says so where sound
// is asked for.
#define TALVORN_PULSE_FUNCTIONS(X)                                                                           \
    X(pa_threaded_mainloop_new)                                                                              \
    X(pa_threaded_mainloop_free)                                                                             \
    X(pa_threaded_mainloop_start)                                                                            \
    X(pa_threaded_mainloop_stop)                                                                             \
    X(pa_threaded_mainloop_lock)                                                                             \
    X(pa_threaded_mainloop_unlock)                                                                           \
    X(pa_threaded_mainloop_wait)                                                                             \
    X(pa_threaded_mainloop_signal)                                                                           \
    X(pa_threaded_mainloop_get_api)                                                                          \
    X(pa_context_new)                                                                                        \
    X(pa_context_unref)                                                                                      \
    X(pa_context_connect)                                                                                    \
    X(pa_context_disconnect)                                                                                 \
    X(pa_context_get_state)                                                                                  \
    X(pa_context_errno)                                                                                      \
    X(pa_context_set_state_callback)                                                                         \
    X(pa_context_rttime_new)                                                                                 \
    X(pa_context_get_server_info)                                                                            \
    X(pa_context_get_source_info_by_name)                                                                    \
    X(pa_context_get_sink_info_by_name)                                                                      \
    X(pa_context_get_source_info_list)                                                                       \
    X(pa_context_get_source_output_info_list)                                                                \
    X(pa_proplist_gets)                                                                                      \
    X(pa_context_set_sink_mute_by_index)                                                                     \
    X(pa_operation_get_state)                                                                                \
    X(pa_operation_cancel)                                                                                   \
    X(pa_operation_unref)                                                                                    \
    X(pa_stream_new)                                                                                         \
    X(pa_stream_unref)                                                                                       \
    X(pa_stream_connect_record)                                                                              \
    X(pa_stream_disconnect)                                                                                  \
    X(pa_stream_get_state)                                                                                   \
    X(pa_stream_set_state_callback)                                                                          \
    X(pa_stream_set_read_callback)                                                                           \
    X(pa_stream_peek)                                                                                        \
    X(pa_stream_drop)                                                                                        \
    X(pa_strerror)                                                                                           \
    X(pa_context_get_sink_info_list)                                                                         \
    X(pa_context_set_default_sink)                                                                           \
    X(pa_context_set_default_source)                                                                         \
    X(pa_context_set_source_mute_by_name)                                                                    \
    X(pa_context_set_subscribe_callback)                                                                     \
    X(pa_context_subscribe)                                                                                  \
    X(pa_cvolume_max)                                                                                        \
    X(pa_cvolume_scale)                                                                                      \
    X(pa_context_set_sink_volume_by_name)                                                                    \
    X(pa_context_set_sink_mute_by_name)                                                                      \
    X(pa_rtclock_now)                                                                                        \
    X(pa_stream_connect_playback)                                                                            \
    X(pa_stream_set_write_callback)                                                                          \
    X(pa_stream_write)                                                                                       \
    X(pa_stream_drain)                                                                                       \
    X(pa_sample_spec_valid)                                                                                  \
    X(pa_context_get_sink_input_info_list)                                                                   \
    X(pa_context_set_sink_input_volume)                                                                      \
    X(pa_context_get_sink_input_info)                                                                        \
    X(pa_context_get_sink_info_by_index)                                                                     \
    X(pa_stream_set_monitor_stream)                                                                          \
    X(pa_ext_stream_restore_read)                                                                            \
    X(pa_ext_stream_restore_write)

// Each member has the name and the exact type of the function it points to, so a call reads like
// the C one with the table in front: m_pa.pa_stream_unref(m_stream). To use another libpulse
// function, add an X line to the list above; that gives it both its slot here and its lookup. The
// function must be declared by one of the included pulse headers, and a call to a name without an
// X line does not compile, so a forgotten line shows up at build time.
struct PulseFunctions {
// X(pa_strerror) becomes "decltype(&::pa_strerror) pa_strerror = nullptr;", a pointer of type
// const char* (*)(int). The leading :: makes decltype look at libpulse's global declaration and
// not at the member of the same name being declared. decltype doesn't evaluate its operand, so
// this line alone needs no libpulse symbol when the program is linked. The slot is null until
// pulseFunctions() resolves it, so a PulseFunctions made anywhere else has nothing that can be
// called.
#define TALVORN_PULSE_SLOT(name) decltype(&::name) name = nullptr;
    // The helper macro ends in its own semicolon, so the list expands to complete member
    // declarations. The helper is undefined right after, to keep it out of the files that include
    // this header; the list macro has to stay defined because PulseLibrary.cpp expands it again.
    TALVORN_PULSE_FUNCTIONS(TALVORN_PULSE_SLOT)
#undef TALVORN_PULSE_SLOT
};

// The first call does the loading and may come from any thread; later calls return the same
// object. The reference stays good until the program's statics are destroyed, so a long-lived user
// such as PulsePlayback can keep a reference to the table inside it without a copy. Test the
// result before dereferencing it: on failure it holds the error and no table.
const std::expected<PulseFunctions, PlatformError>& pulseFunctions();

} // namespace talvorn::platform
